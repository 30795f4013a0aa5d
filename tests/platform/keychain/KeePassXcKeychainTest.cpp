#include "ChildProcess.hpp"
#include "KeePassXc.hpp"
#include "PrivateSessionBus.hpp"
#include "PromptWatch.hpp"
#include "SecretServiceProbe.hpp"
#include "SecretServiceTest.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/KeychainAuthorizationGrantStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// KeePassXC on a bus of the test's own, with a database of its own, which the test may lock and restart.
class KeePassXcTest : public SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        if (const auto why = KeePassXc::unavailable())
            GTEST_SKIP() << *why;
        onBus.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address());
        keepassxc.emplace(bus.address(), database.path());
        probe.emplace(bus.address());
    }

    void restart(KeePassXc::Settings settings = {}) {
        probe.reset();
        keepassxc.reset();
        keepassxc.emplace(bus.address(), database.path(), settings);
        probe.emplace(bus.address());
    }

    // Runs `operation` while closing KeePassXC's unlock dialog once it is shown, as a person who does not
    // type the password would. Returns the error it ends with and whether the dialog was shown.
    std::pair<std::string, bool> withUnlockDismissed(const std::function<void()>& operation) {
        return answeringPrompt(bus.address(), operation, [&](const std::string& prompt) {
            SecretServiceProbe(bus.address()).dismissPrompt(prompt);
        });
    }

    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const TemporaryDirectory database;
    std::optional<ScopedEnvironment> onBus;
    std::optional<KeePassXc> keepassxc;
    std::optional<SecretServiceProbe> probe;
    std::shared_ptr<SecretServiceKeychain> keychain = std::make_shared<SecretServiceKeychain>();
    KeychainStore store{keychain, keychainService, account, metadataPath};
};

} // namespace

TEST_F(KeePassXcTest, TheVaultIsStoredReadAndReplacedInOneItemOfTheDatabase) {
    EXPECT_EQ(store.loadState(), AppState{}) << "no item yet, in an unlocked database";
    const AppState first = stateWithVariables(3, "first-");
    store.saveState(first);
    const auto added = probe->search(keychainService, account);
    ASSERT_EQ(added.unlocked.size(), 1u);
    EXPECT_EQ(added.count(), 1u);
    EXPECT_EQ(added.unlocked.at(0).rfind(keepassxc->collection() + "/", 0), 0u) << added.unlocked.at(0);
    EXPECT_EQ(probe->label(added.unlocked.at(0)), "Quorvel Secret Vault");
    EXPECT_EQ(store.loadState(), first);

    const AppState second = stateWithVariables(5, "second-");
    store.saveState(second);
    const auto replaced = probe->search(keychainService, account);
    EXPECT_EQ(replaced.count(), 1u) << "replaced in place, never a second item";
    EXPECT_EQ(replaced.unlocked, added.unlocked);
    EXPECT_EQ(store.loadState(), second);
    KeychainStore fresh(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadataPath);
    EXPECT_EQ(fresh.loadState(), second) << "found by a search, not only through a remembered path";

    KeychainAuthorizationGrantStore grants(keychain, keychainService, "grants-" + account);
    const std::vector<AuthorizationGrant> stored{
        {ApprovalCapability::readSecrets, keychainTestDate, keychainTestDate + std::chrono::hours(1)}};
    grants.saveGrants(stored);
    EXPECT_EQ(grants.loadGrants(), stored);
}

TEST_F(KeePassXcTest, ALockedDatabaseIsAnErrorNeverAnEmptyStateAndNothingIsSavedOverIt) {
    const AppState state = stateWithVariables(4, "kept-");
    store.saveState(state);
    store.saveMetadata(state);
    KeychainAuthorizationGrantStore grants(keychain, keychainService, "grants-" + account);
    grants.saveGrants(
        {{ApprovalCapability::readSecrets, keychainTestDate, keychainTestDate + std::chrono::hours(1)}});
    const std::string metadata = readFile(metadataPath);
    keepassxc->lockDatabase();

    // Through the item this keychain remembers: a read that may show nothing never gets data.
    EXPECT_EQ(keychainMessage([&] { grants.loadGrants(); }), "Keychain error: The system keyring is locked.");
    const KeychainReadResult silent = keychain->copyMatching({keychainService, account}, {"Read", false});
    EXPECT_EQ(silent.status, SecretServiceKeychain::collectionLocked);
    EXPECT_FALSE(silent.data.has_value());

    // A read or a save that may show KeePassXC's unlock dialog, which is closed unanswered.
    const std::string dismissed =
        "Keychain error: The system keyring stayed locked: its unlock was dismissed.";
    EXPECT_EQ(withUnlockDismissed([&] { store.loadState(); }), std::pair(dismissed, true));
    EXPECT_EQ(withUnlockDismissed([&] { store.saveState(stateWithVariables(1, "overwrite-")); }),
              std::pair(dismissed, true));
    VaultService vaults(std::make_shared<KeychainStore>(keychain, keychainService, account, metadataPath),
                        std::make_shared<NoopAuthenticator>());
    EXPECT_EQ(withUnlockDismissed([&] { vaults.unlock("Unlock", ApprovalCapability::readSecrets); }),
              std::pair(dismissed, true));
    EXPECT_EQ(readFile(metadataPath), metadata) << "never rewritten without its vaults";

    keepassxc->unlockDatabase();
    EXPECT_EQ(store.loadState(), state);
    EXPECT_EQ(probe->search(keychainService, account).count(), 1u);
}

TEST_F(KeePassXcTest, ARestartUnderALiveKeychainLosesNoSave) {
    const AppState first = stateWithVariables(3, "before-");
    store.saveState(first);
    EXPECT_EQ(store.loadState(), first);

    restart();
    const AppState second = stateWithVariables(3, "after-");
    store.saveState(second);
    EXPECT_EQ(store.loadState(), second);
    KeychainStore fresh(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadataPath);
    EXPECT_EQ(fresh.loadState(), second) << "the second save reached the database";
    EXPECT_EQ(probe->search(keychainService, account).count(), 1u);

    // A read first after another restart finds the item again too.
    restart();
    EXPECT_EQ(store.loadState(), second);
}

// KeePassXC resolves its placeholders in the secrets it hands out; the vault holds dotenv text, where they
// are everyday values. Each comes back as it was saved, after a restart too, and nothing fails to save.
TEST_F(KeePassXcTest, ValuesThatLookLikePlaceholdersComeBackByteForByte) {
    AppState state = stateWithVariables(0, "");
    const std::vector<std::string> values{"a{TITLE}b{USERNAME}c",
                                          "x={URL}",
                                          "{PASSWORD}",
                                          "{NOTES}",
                                          "{S:x}",
                                          "{REF:P@I:0}",
                                          "{REF:U@T:Quorvel Secret Vault}",
                                          "{DT_SIMPLE}",
                                          "{ENV:HOME}",
                                          "%HOME%",
                                          "${USERNAME}",
                                          "{{TITLE}}",
                                          "{CLEARFIELD}{ENTER}",
                                          "{T-REPLACE-RX:/{TITLE}/a/b/}",
                                          R"(\{TITLE\})"};
    state.vaults[0].name = "{TITLE}";
    for (std::size_t i = 0; i < values.size(); ++i)
        state.vaults[0].variables.push_back(
            {Uuid::random(), "KEY_" + std::to_string(i), values[i], "project", keychainTestDate});
    store.saveState(state);
    EXPECT_EQ(store.loadState(), state);
    KeychainAuthorizationGrantStore grants(keychain, keychainService, "grants-" + account);
    const std::vector<AuthorizationGrant> stored{
        {ApprovalCapability::readSecrets, keychainTestDate, keychainTestDate + std::chrono::hours(1)}};
    grants.saveGrants(stored);

    restart();
    KeychainStore fresh(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadataPath);
    const AppState read = fresh.loadState();
    ASSERT_EQ(read.vaults.size(), 1u);
    EXPECT_EQ(read.vaults[0].name, "{TITLE}");
    ASSERT_EQ(read.vaults[0].variables.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(read.vaults[0].variables[i].value, values[i]) << "KEY_" << i;
    EXPECT_EQ(read, state);
    EXPECT_EQ(grants.loadGrants(), stored);
}

// KeePassXC's unlock dialog waits as long as the person takes, and the wait is told as it begins and ends.
// Cancel dismisses the dialog and ends that wait only: the keychain goes on once the database is open.
TEST_F(KeePassXcTest, AWaitOnTheUnlockDialogIsToldAndEndsAtCancel) {
    const AppState state = stateWithVariables(1, "kept-");
    store.saveState(state);
    std::mutex toldMutex;
    std::vector<Keychain::DialogWait> told;
    keychain->watchDialogs([&](Keychain::DialogWait waiting) {
        const std::lock_guard lock(toldMutex);
        told.push_back(waiting);
    });

    keepassxc->lockDatabase();
    EXPECT_EQ(
        answeringPrompt(
            bus.address(), [&] { store.unlockProtectedState(); },
            [&](const std::string&) { keychain->dismissDialogs(); }),
        std::pair(std::string("Keychain error: The system keyring stayed locked: its unlock was dismissed."),
                  true));
    {
        const std::lock_guard lock(toldMutex);
        EXPECT_EQ(told, (std::vector{Keychain::DialogWait::dismissible, Keychain::DialogWait::none}));
    }
    keepassxc->unlockDatabase();
    store.unlockProtectedState();
    EXPECT_EQ(store.loadState(), state);
    keychain->watchDialogs({});
}

// Why the README gives KeePassXC's own steps for removing the items: with its defaults (access confirmed
// per client) KeePassXC shows them locked to secret-tool, which skips them and fails; nothing is removed
// (listed from the file once KeePassXC saved it, as it does when it quits).
TEST_F(KeePassXcTest, SecretToolClearRemovesNothingWhileKeePassXCConfirmsAccess) {
    saveVaultAndGrants(keychain, account, metadataPath);
    restart({.confirmAccess = true});
    EXPECT_EQ(clearWithSecretTool(bus.address(), database / "tool"), 1)
        << readLog(database / "tool" / "secret-tool.log");
    EXPECT_EQ(probe->search(keychainService, account).count(), 1u);
    EXPECT_EQ(probe->search(keychainService, "grants-" + account).count(), 1u);
    keepassxc->quit();
    EXPECT_EQ(keepassxc->entries(),
              (std::vector<std::string>{"Quorvel Secret Vault", "Quorvel CLI Approval Grants"}));
}

// Vaults past the 32,767 characters of a text field are kept as binary content (an attachment), not in the
// password field that KeePassXC's entry editor cuts: a person who opens the entry and presses OK, rewriting
// that field, loses nothing.
TEST_F(KeePassXcTest, VaultsAreKeptWholeThroughAnEditOfTheirEntryByHand) {
    const AppState state = stateWithVariables(50, std::string(1000, 'v'));
    ASSERT_GT(AppStateJson::encodeAppState(state, JsonLayout::compact).size(), std::size_t{100000});
    store.saveState(state);
    keepassxc->quit();
    EXPECT_LT(keepassxc->attribute("Quorvel Secret Vault", "Password").size(), std::size_t{100})
        << "the vault is not in the field a person edits";
    keepassxc->editPassword("Quorvel Secret Vault", "typed by hand");
    keepassxc->start();
    KeychainStore fresh(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadataPath);
    EXPECT_EQ(fresh.loadState(), state);
}

// Vaults of every size are kept as binary content byte for byte, and an item of an earlier version, plain
// text, is read and then kept as binary content too: the export of every text field of the database (which
// leaves attachments out) holds no vault, the earlier one included.
TEST_F(KeePassXcTest, VaultsOfEverySizeAreKeptAsBinaryContentOutsideTheTextFields) {
    expectVaultsKeptByteForByte(bus.address(), dir.path(), true);
    keepassxc->quit();
    EXPECT_LT(keepassxc->textFields().size(), std::size_t{4000});
}

// The start reads the grants without interaction: with the database locked it is told "locked" from the
// collection's Locked property, and no call reaches KeePassXC that would bring up a dialog of its own over
// the password prompt (a search of the locked database, an unlock, a secret read). KeePassXC runs without a
// display here, so its dialogs are seen as the calls that open them.
TEST_F(KeePassXcTest, AReadThatMayShowNothingAsksKeePassXCNothingWhileTheDatabaseIsLocked) {
    saveVaultAndGrants(keychain, account, metadataPath);
    restart({.unlockBeforeSearch = true, .confirmAccess = true});
    keepassxc->lockDatabase();
    CallWatch calls(bus.address(), {"type='method_call',interface='org.freedesktop.Secret.Service'",
                                    "type='method_call',interface='org.freedesktop.Secret.Item'"});
    KeychainAuthorizationGrantStore grants(std::make_shared<SecretServiceKeychain>(), keychainService,
                                           "grants-" + account);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keychainMessage([&] { grants.loadGrants(); }), "Keychain error: The system keyring is locked.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, SecretServiceKeychain::callTimeout)
        << "answered at once, not held for a dialog";
    // The probe's call closes what is looked at: every call before it has been seen.
    probe->defaultCollection();
    std::vector<std::string> seen;
    for (auto call = calls.next(std::chrono::seconds(30)); call && call->member != "ReadAlias";
         call = calls.next(std::chrono::seconds(30)))
        seen.push_back(call->member);
    for (const char* opening : {"SearchItems", "Unlock", "GetSecret", "GetSecrets"})
        EXPECT_EQ(std::count(seen.begin(), seen.end(), opening), 0) << opening;
    EXPECT_TRUE(probe->locked(keepassxc->collection())) << "still locked, nothing opened it";
}

// KeePassXC, as it comes, answers a search while its database is locked only once its own unlock dialog is
// answered: the unlock step waits for that past the usual bound, tells of it, and Cancel ends it.
TEST_F(KeePassXcTest, AnUnlockHeldForKeePassXCsOwnDialogWaitsUntilCancel) {
    store.saveState(stateWithVariables(1, "kept-"));
    restart({.unlockBeforeSearch = true});
    keepassxc->lockDatabase();
    const auto fresh = std::make_shared<SecretServiceKeychain>();
    std::mutex toldMutex;
    std::condition_variable toldChanged;
    std::vector<Keychain::DialogWait> told;
    fresh->watchDialogs([&](Keychain::DialogWait waiting) {
        const std::lock_guard lock(toldMutex);
        told.push_back(waiting);
        toldChanged.notify_all();
    });
    KeychainStore step(fresh, keychainService, account, metadataPath);
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    std::thread unlocking([&] { outcome = keychainMessage([&] { step.unlockProtectedState(); }); });
    {
        std::unique_lock lock(toldMutex);
        EXPECT_TRUE(toldChanged.wait_for(lock, std::chrono::seconds(60), [&] { return !told.empty(); }));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, SecretServiceKeychain::callTimeout)
        << "held past the usual bound, and waited on";
    fresh->dismissDialogs();
    unlocking.join();
    EXPECT_EQ(outcome, "Keychain error: The system keyring stayed locked: its unlock was dismissed.");
    fresh->watchDialogs({});
    EXPECT_EQ(told, (std::vector{Keychain::DialogWait::closedInProvider, Keychain::DialogWait::none}));
}

// Quit dismisses the dialog waited on and ends the wait. Last of this program: quit ends the waits of every
// keychain in the process, and what it cut short stays behind with the bus connection.
TEST_F(KeePassXcTest, AnUnlockWaitingForTheProvidersDialogEndsAtQuit) {
    store.saveState(stateWithVariables(1, "kept-"));
    keepassxc->lockDatabase();
    EXPECT_EQ(
        answeringPrompt(
            bus.address(), [&] { store.unlockProtectedState(); },
            [](const std::string&) { SecretServiceKeychain::cancelPromptsInProcess(); }),
        std::pair(std::string("Keychain error: The system keyring stayed locked: its unlock was dismissed."),
                  true));
}
