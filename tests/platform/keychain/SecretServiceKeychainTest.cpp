#include "platform/linux/SecretServiceKeychain.hpp"

#include "KeyringDaemon.hpp"
#include "PrivateSessionBus.hpp"
#include "PromptWatch.hpp"
#include "SecretServiceProbe.hpp"
#include "SecretServiceTest.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/KeychainAuthorizationGrantStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Sha256.hpp"
#include "support/HistoryFixtures.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace quorvel;
using quorvel::testing::keychainMessage;
using quorvel::testing::KeyringDaemon;
using quorvel::testing::PrivateSessionBus;
using quorvel::testing::readFile;
using quorvel::testing::ScopedEnvironment;
using quorvel::testing::SecretServiceProbe;
using quorvel::testing::SecretServiceTest;
using quorvel::testing::stateWithVariables;
using quorvel::testing::TemporaryDirectory;

namespace {

const std::string& service = quorvel::testing::keychainService;
const Date& when = quorvel::testing::keychainTestDate;

class SharedSecretServiceTest : public SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (!HasFatalFailure())
            probe = std::make_unique<SecretServiceProbe>(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    }

    std::shared_ptr<SecretServiceKeychain> keychain = std::make_shared<SecretServiceKeychain>();
    KeychainStore store{keychain, service, account, metadataPath};
    std::unique_ptr<SecretServiceProbe> probe;
};

} // namespace

TEST_F(SharedSecretServiceTest, AStateWithManyVariablesRoundTripsAndNoValueReachesTheMetadataFile) {
    EXPECT_EQ(store.loadState(), AppState{}) << "no item yet";
    const std::string prefix = "value-" + Uuid::random().toString() + "-";
    const AppState state = stateWithVariables(2000, prefix);

    store.saveState(state);
    store.saveMetadata(state);
    EXPECT_EQ(store.loadState(), state);
    EXPECT_EQ(readFile(metadataPath).find(prefix), std::string::npos);
    EXPECT_EQ(store.loadMetadata(), state.redactedForMetadata());
}

// A long-used vault's history written without the bound: the item holds several times the bound of it, and
// the metadata file more, recorded while locked. Merged they are past the store's cap (scaled down with the
// fixture, so that a loaded machine carries it well within the keyring's bound); the unlock and the next
// change save again, with the history cut to its bound, and say so.
TEST_F(SecretServiceTest, AHistoryPastTheCapIsSavedAgainWithinItsBound) {
    // A keyring of its own: MiB of history keep a daemon busy, and the other tests share theirs.
    const PrivateSessionBus bus = PrivateSessionBus::withKeyring();
    const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const auto keychain = std::make_shared<SecretServiceKeychain>();
    constexpr std::size_t cap = std::size_t{8} << 20;
    KeychainStore store{keychain, service, account, metadataPath, cap};
    const Date longAgo = makeUtcDate(2020, 1, 1);
    AppState inItem = stateWithVariables(3, "value-");
    inItem.auditEvents = quorvel::testing::importHistory(std::size_t{5} << 20, longAgo);
    AppState whileLocked = inItem;
    whileLocked.auditEvents =
        quorvel::testing::importHistory(std::size_t{4} << 20, longAgo + std::chrono::seconds(30));
    ASSERT_GT(quorvel::testing::historySize(inItem.auditEvents) +
                  quorvel::testing::historySize(whileLocked.auditEvents),
              cap);
    store.saveState(inItem);
    store.saveMetadata(whileLocked);

    VaultService vaults(std::make_shared<KeychainStore>(keychain, service, account, metadataPath, cap),
                        std::make_shared<NoopAuthenticator>());
    vaults.unlock("Unlock", ApprovalCapability::readSecrets);
    vaults.setVariable(inItem.vaults[0].id, "A", "1", "project");
    const AppState stored = store.loadState();
    EXPECT_EQ(stored.vaults[0].variables.size(), 4u);
    EXPECT_LE(quorvel::testing::historySize(stored.auditEvents), AuditRetention::maxHistorySize);
    EXPECT_EQ(stored.auditEvents.back().summary, "Stored A in big");
    EXPECT_EQ(store.loadMetadata(), stored.redactedForMetadata());
    const auto notice = vaults.takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("oldest events were dropped"), std::string::npos) << *notice;
}

TEST_F(SharedSecretServiceTest, TheFirstSaveAddsOneItemAndLaterSavesUpdateItInPlace) {
    AppState state = stateWithVariables(3, "first-");
    store.saveState(state);
    const auto added = probe->search(service, account);
    ASSERT_EQ(added.count(), 1u);
    EXPECT_EQ(probe->label(added.unlocked.at(0)), "Quorvel Secret Vault");

    for (const char* prefix : {"second-", "third-"}) {
        state = stateWithVariables(3, prefix);
        store.saveState(state);
        const auto now = probe->search(service, account);
        ASSERT_EQ(now.count(), 1u);
        EXPECT_EQ(now.unlocked.at(0), added.unlocked.at(0));
    }
    EXPECT_EQ(store.loadState(), state);
}

TEST_F(SharedSecretServiceTest, AnUpdateChangesTheItemInTheCollectionWhereItLives) {
    const std::string collection = probe->createCollection("Quorvel test " + account, "throwaway");
    const std::string seeded = probe->createItem(collection, service, account, "{}");
    ASSERT_NE(seeded.rfind(collection, 0), std::string::npos);
    EXPECT_EQ(store.loadState(), AppState{});

    const AppState state = stateWithVariables(5, "moved-");
    store.saveState(state);
    const auto matches = probe->search(service, account);
    ASSERT_EQ(matches.count(), 1u) << "never a second item in the default collection";
    EXPECT_EQ(matches.unlocked.at(0), seeded);
    EXPECT_EQ(probe->label(seeded), "Quorvel Secret Vault");
    EXPECT_EQ(store.loadState(), state);
}

TEST_F(SharedSecretServiceTest, GrantsAreReadWithoutAnyPrompt) {
    KeychainAuthorizationGrantStore grants(keychain, service, account);
    EXPECT_TRUE(grants.loadGrants().empty());

    const std::vector<AuthorizationGrant> stored{
        {ApprovalSubject(ApprovalCapability::readSecrets, Uuid::random(), std::vector<std::string>{"API"}),
         when, when + std::chrono::hours(1)}};
    grants.saveGrants(stored);
    EXPECT_EQ(grants.loadGrants(), stored);
    const auto matches = probe->search(service, account);
    ASSERT_EQ(matches.count(), 1u);
    EXPECT_EQ(probe->label(matches.unlocked.at(0)), "Quorvel CLI Approval Grants");
}

TEST_F(SharedSecretServiceTest, AnItemRemovedBehindTheKeychainsBackIsFoundMissingAndAddedAgain) {
    store.saveState(stateWithVariables(2, "first-"));
    const auto first = probe->search(service, account);
    ASSERT_EQ(first.count(), 1u);
    probe->deleteItem(first.unlocked.at(0));

    EXPECT_EQ(store.loadState(), AppState{}) << "the remembered item is gone: no such item, not an error";
    const AppState state = stateWithVariables(2, "second-");
    store.saveState(state);
    const auto now = probe->search(service, account);
    ASSERT_EQ(now.count(), 1u);
    EXPECT_NE(now.unlocked.at(0), first.unlocked.at(0));
    EXPECT_EQ(store.loadState(), state);

    probe->deleteItem(now.unlocked.at(0));
    store.saveState(state);
    EXPECT_EQ(probe->search(service, account).count(), 1u) << "an update of a vanished item adds it again";
    EXPECT_EQ(store.loadState(), state);
}

TEST_F(SharedSecretServiceTest, ConcurrentCallsEachGetAnAnswerOfTheirOwn) {
    std::vector<std::thread> threads;
    std::vector<std::string> outcomes(4);
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        threads.emplace_back([&, i] {
            KeychainStore own(keychain, service, account + "-" + std::to_string(i), dir / std::to_string(i));
            const AppState state = stateWithVariables(3, "thread-" + std::to_string(i) + "-");
            own.saveState(state);
            outcomes[i] = own.loadState() == state ? "same" : "different";
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(outcomes, std::vector<std::string>(4, "same"));
}

namespace {

// A keyring of the test's own, so that locking it disturbs no other test.
class LockedSecretServiceTest : public SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        bus = std::make_unique<PrivateSessionBus>(PrivateSessionBus::withKeyring());
        onBus = std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", bus->address());
        probe = std::make_unique<SecretServiceProbe>(bus->address());
    }

    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<ScopedEnvironment> onBus;
    std::unique_ptr<SecretServiceProbe> probe;
    std::shared_ptr<SecretServiceKeychain> keychain = std::make_shared<SecretServiceKeychain>();
};

} // namespace

TEST_F(LockedSecretServiceTest, ALockedCollectionIsAnErrorNeverAnEmptyStateAndNothingIsSavedOverIt) {
    KeychainStore store(keychain, service, account, metadataPath);
    KeychainAuthorizationGrantStore grants(keychain, service, "grants-" + account);
    const AppState state = stateWithVariables(10, "kept-");
    store.saveState(state);
    store.saveMetadata(state);
    grants.saveGrants({{ApprovalCapability::readSecrets, when, when + std::chrono::hours(1)}});
    const std::string metadata = readFile(metadataPath);
    const std::string login = probe->defaultCollection();
    probe->lock(login);

    // The read tries the keyring's own unlock prompt, which nobody can answer here.
    const std::string dismissed =
        "Keychain error: The system keyring stayed locked: its unlock was dismissed.";
    EXPECT_EQ(keychainMessage([&] { store.loadState(); }), dismissed);
    KeychainStore neverWritten(keychain, service, "other-" + account, dir / "other.json");
    EXPECT_EQ(keychainMessage([&] { neverWritten.loadState(); }), dismissed)
        << "a locked collection might hold the item, so its absence cannot be told";
    // The grants read never prompts.
    EXPECT_EQ(keychainMessage([&] { grants.loadGrants(); }), "Keychain error: The system keyring is locked.");

    EXPECT_EQ(keychainMessage([&] { store.saveState(stateWithVariables(1, "overwrite-")); }), dismissed);
    EXPECT_EQ(readFile(metadataPath), metadata);
    const auto matches = probe->search(service, account);
    EXPECT_EQ(matches.locked.size(), 1u);
    EXPECT_EQ(matches.count(), 1u);

    probe->unlock(login, bus->keyringPassword());
    EXPECT_EQ(store.loadState(), state);
}

namespace {

// Owns the Secret Service's name on a bus; what becomes of each call it gets is up to `onCall`, which sees
// every incoming message first.
class FakeSecretService {
public:
    FakeSecretService(const std::string& address, GDBusMessageFilterFunction onCall) {
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection_ == nullptr)
            throw std::runtime_error("could not connect to the private bus");
        g_dbus_connection_set_exit_on_close(connection_, FALSE);
        g_dbus_connection_add_filter(connection_, onCall, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply == nullptr)
            throw std::runtime_error("could not own the Secret Service's name");
        g_variant_unref(reply);
    }
    FakeSecretService(const FakeSecretService&) = delete;
    FakeSecretService& operator=(const FakeSecretService&) = delete;
    ~FakeSecretService() {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

private:
    GDBusConnection* connection_ = nullptr;
};

bool isCall(GDBusMessage* message, gboolean incoming) {
    return incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL;
}

// Never answers a call.
GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!isCall(message, incoming))
        return message;
    g_object_unref(message);
    return nullptr;
}

// Leaves the bus at the first call it gets, without answering it.
GDBusMessage* leaveAtFirstCall(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                               gpointer) {
    if (!isCall(message, incoming))
        return message;
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    g_object_unref(message);
    return nullptr;
}

using SteadyClock = std::chrono::steady_clock;
constexpr auto boundedWait = SecretServiceKeychain::callTimeout + std::chrono::seconds(5);

} // namespace

TEST_F(SecretServiceTest, WithoutASecretServiceEveryOperationFailsClearlyAndWritesNothing) {
    const PrivateSessionBus emptyBus = PrivateSessionBus::empty();
    for (const std::string& address :
         {emptyBus.address(), std::string("unix:path=") + (dir / "no-bus").string()}) {
        SCOPED_TRACE(address);
        const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", address);
        auto keychain = std::make_shared<SecretServiceKeychain>();
        KeychainStore store(keychain, service, account, metadataPath);
        KeychainAuthorizationGrantStore grants(keychain, service, account);

        const auto start = SteadyClock::now();
        const std::string message = keychainMessage([&] { store.loadState(); });
        EXPECT_LT(SteadyClock::now() - start, boundedWait);
        EXPECT_EQ(
            message.rfind("Keychain error: The system keyring is not available on the session bus (", 0), 0u)
            << message;
        EXPECT_NE(keychainMessage([&] { grants.loadGrants(); }), "(no error)");
        EXPECT_NE(keychainMessage([&] { store.saveState(stateWithVariables(1, "lost-")); }), "(no error)");
        EXPECT_FALSE(std::filesystem::exists(metadataPath));
    }
}

TEST_F(SecretServiceTest, AServiceThatNeverAnswersFailsWithinTheBoundedWait) {
    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const FakeSecretService silent(bus.address(), dropCalls);
    const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);

    const auto start = SteadyClock::now();
    EXPECT_EQ(
        keychainMessage([&] { store.loadState(); }),
        "Keychain error: The system keyring did not answer within 5 seconds: the outcome is not known.");
    EXPECT_LT(SteadyClock::now() - start, boundedWait);
}

TEST_F(SecretServiceTest, AKeptSessionOutlivesARestartOfTheDaemon) {
    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const TemporaryDirectory keyrings;
    auto daemon = std::make_unique<KeyringDaemon>(bus.address(), keyrings.path(), "throwaway");
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);
    const AppState first = stateWithVariables(3, "before-");
    store.saveState(first);
    EXPECT_EQ(store.loadState(), first);

    daemon.reset();
    daemon = std::make_unique<KeyringDaemon>(bus.address(), keyrings.path(), "throwaway");
    EXPECT_EQ(store.loadState(), first) << "the session of the daemon that went is replaced without a word";
    const AppState second = stateWithVariables(3, "after-");
    store.saveState(second);
    EXPECT_EQ(store.loadState(), second);

    // While no daemon runs, a call fails clearly (never "no such item"); the next daemon is found again.
    daemon.reset();
    const std::string message = keychainMessage([&] { store.loadState(); });
    EXPECT_EQ(message.rfind("Keychain error: The system keyring is not available on the session bus (", 0),
              0u)
        << message;
    daemon = std::make_unique<KeyringDaemon>(bus.address(), keyrings.path(), "throwaway");
    EXPECT_EQ(store.loadState(), second);
}

// A restarted provider announces its collections: the signal reaches a session of the daemon that went.
// libsecret's handler of it would walk that daemon's property cache, which is gone, and crash.
TEST_F(SecretServiceTest, ASaveAfterARestartedProviderAnnouncedACollectionIsStored) {
    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const TemporaryDirectory keyrings;
    auto daemon = std::make_unique<KeyringDaemon>(bus.address(), keyrings.path(), "throwaway");
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);
    store.saveState(stateWithVariables(3, "before-"));

    daemon.reset();
    daemon = std::make_unique<KeyringDaemon>(bus.address(), keyrings.path(), "throwaway");
    SecretServiceProbe(bus.address()).createCollection("Announced " + account, "throwaway");
    const AppState second = stateWithVariables(3, "after-");
    store.saveState(second);
    EXPECT_EQ(store.loadState(), second);
    EXPECT_EQ(SecretServiceProbe(bus.address()).search(service, account).count(), 1u);
}

namespace {

// Drops this process's outgoing calls of the given methods on the session bus, as a bus that lost them
// would: the call waits for an answer that never comes. Counts what it dropped.
class DroppedCalls {
public:
    explicit DroppedCalls(std::vector<std::string> methods) : methods_(std::move(methods)) {
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (connection_ == nullptr)
            throw std::runtime_error("no session bus");
        filter_ = g_dbus_connection_add_filter(connection_, drop, this, nullptr);
    }
    DroppedCalls(const DroppedCalls&) = delete;
    DroppedCalls& operator=(const DroppedCalls&) = delete;
    ~DroppedCalls() {
        g_dbus_connection_remove_filter(connection_, filter_);
        g_object_unref(connection_);
    }
    int dropped() const { return dropped_; }

private:
    static GDBusMessage* drop(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        auto& self = *static_cast<DroppedCalls*>(data);
        const char* member = g_dbus_message_get_member(message);
        if (!incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
            member != nullptr &&
            std::find(self.methods_.begin(), self.methods_.end(), member) != self.methods_.end()) {
            ++self.dropped_;
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    std::vector<std::string> methods_;
    GDBusConnection* connection_ = nullptr;
    guint filter_ = 0;
    std::atomic<int> dropped_ = 0;
};

} // namespace

// A keyring that goes away with the call unanswered is not a slow one: its sentence says so, at once.
TEST_F(SecretServiceTest, AProviderThatLeavesMidCallStoppedAndWasNotSlow) {
    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const FakeSecretService leaving(bus.address(), leaveAtFirstCall);
    const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);

    const auto start = SteadyClock::now();
    EXPECT_EQ(keychainMessage([&] { store.loadState(); }),
              "Keychain error: The system keyring stopped during the call: the outcome is not known.");
    EXPECT_LT(SteadyClock::now() - start, SecretServiceKeychain::callTimeout);
}

// An unlock that found no item, with nothing locked, answers the read after it: no second search.
TEST_F(SharedSecretServiceTest, AReadAfterAnUnlockThatFoundNoItemDoesNotSearchAgain) {
    store.unlockProtectedState();
    {
        const DroppedCalls lost({"SearchItems"});
        EXPECT_EQ(store.loadState(), AppState{});
        EXPECT_EQ(lost.dropped(), 0);
    }
    // Only once: the save after it searches, and a later unlock and read find what it stored.
    const AppState state = stateWithVariables(2, "found-");
    store.saveState(state);
    store.unlockProtectedState();
    EXPECT_EQ(store.loadState(), state);
    EXPECT_EQ(probe->search(service, account).count(), 1u);
}

// A daemon of the test's own on a bus of its own, which the test may stop (SIGSTOP) and let go on.
class StoppableDaemonTest : public SecretServiceTest {
protected:
    // Only once the base has found the test services' bus: the daemon goes onto a bus of its own.
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        onBus.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address());
        daemon.emplace(bus.address(), keyrings.path(), "throwaway");
    }

    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const TemporaryDirectory keyrings;
    std::optional<ScopedEnvironment> onBus;
    std::optional<KeyringDaemon> daemon;
};

TEST_F(StoppableDaemonTest, AStoppedDaemonFailsWithinTheBoundAndTheOutcomeIsNotKnown) {
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);
    const AppState first = stateWithVariables(3, "before-");
    const AppState second = stateWithVariables(3, "after-");
    store.saveState(first);
    store.saveMetadata(first);
    EXPECT_EQ(store.loadState(), first);
    const std::string metadata = readFile(metadataPath);

    daemon->suspend();
    const std::string notKnown =
        "Keychain error: The system keyring did not answer within 5 seconds: the outcome is not known.";
    for (const auto& [what, operation] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"read", [&] { store.loadState(); }}, {"save", [&] { store.saveState(second); }}}) {
        SCOPED_TRACE(what);
        const auto start = SteadyClock::now();
        EXPECT_EQ(keychainMessage(operation), notKnown);
        EXPECT_LT(SteadyClock::now() - start, boundedWait);
    }
    EXPECT_EQ(readFile(metadataPath), metadata) << "a save whose item write timed out leaves the file alone";

    daemon->resume();
    const AppState stored = store.loadState();
    EXPECT_TRUE(stored == first || stored == second) << "the save may or may not have happened";
}

// A session that remembers no item (a first start, or one whose item was forgotten after a time-out)
// searches in the step before each change: a stopped daemon holds it no longer than any other call.
TEST_F(StoppableDaemonTest, TheUnlockBeforeAChangeEndsWithinTheBoundWhenTheDaemonIsStopped) {
    const AppState stored = stateWithVariables(2, "kept-");
    KeychainStore(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath)
        .saveState(stored);
    const std::string notKnown =
        "Keychain error: The system keyring did not answer within 5 seconds: the outcome is not known.";
    for (const std::string& which : {account, "never-stored-" + account}) {
        SCOPED_TRACE(which);
        VaultService vaults(std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(),
                                                            service, which, dir / (which + ".json")),
                            std::make_shared<NoopAuthenticator>());
        daemon->suspend();
        for (const auto& [what, operation] : std::vector<std::pair<std::string, std::function<void()>>>{
                 {"unlock", [&] { vaults.unlock("Unlock", ApprovalCapability::readSecrets); }},
                 {"change", [&] { vaults.setVariable(stored.vaults[0].id, "A", "1", "project"); }}}) {
            SCOPED_TRACE(what);
            const auto start = SteadyClock::now();
            EXPECT_EQ(keychainMessage(operation), notKnown);
            EXPECT_LT(SteadyClock::now() - start, boundedWait);
        }
        daemon->resume();
    }
    KeychainStore fresh(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);
    EXPECT_EQ(fresh.loadState(), stored) << "nothing changed while the daemon was stopped";
}

// A search that the stopped daemon answers only once it goes on again, after the ping that tells a provider
// holding the search for its dialog from a stopped one: the daemon answers in order, so its answer to the
// search comes before the ping's and is taken, and no dialog wait is told where there is no dialog.
TEST_F(StoppableDaemonTest, ASearchAnsweredDuringThePingIsNotTakenForADialog) {
    const auto keychain = std::make_shared<SecretServiceKeychain>();
    std::atomic<int> told = 0;
    keychain->watchDialogs([&](Keychain::DialogWait) { ++told; });
    KeychainStore store(keychain, service, account, metadataPath);
    const AppState state = stateWithVariables(2, "kept-");
    store.saveState(state);

    for (const std::string& which : {"other-" + account, account}) {
        SCOPED_TRACE(which);
        const auto fresh = std::make_shared<SecretServiceKeychain>();
        fresh->watchDialogs([&](Keychain::DialogWait) { ++told; });
        KeychainStore step(fresh, service, which, dir / (which + ".json"));
        // The session is open before the daemon stops: its first call to the daemon is the search.
        EXPECT_EQ(fresh->copyMatching({service, "none-" + account}, {"Read", true}).status,
                  keychainItemNotFound);
        // The daemon's first property read after the search is the ping.
        quorvel::testing::CallWatch pings(
            bus.address(), {"type='method_call',interface='org.freedesktop.DBus.Properties',member='Get'"});
        daemon->suspend();
        std::string outcome;
        std::thread running([&] { outcome = keychainMessage([&] { step.unlockProtectedState(); }); });
        const auto ping = pings.next(std::chrono::seconds(60));
        daemon->resume();
        running.join();
        EXPECT_TRUE(ping.has_value());
        EXPECT_EQ(outcome, "(no error)");
        EXPECT_EQ(told, 0) << "no dialog was up";
        fresh->watchDialogs({});
    }
    EXPECT_EQ(store.loadState(), state);
    keychain->watchDialogs({});
}

// Vaults of every size are kept byte for byte (gnome-keyring calls every secret plain text), and items of
// earlier versions are still read.
TEST_F(SharedSecretServiceTest, VaultsOfEverySizeAreKeptByteForByte) {
    quorvel::testing::expectVaultsKeptByteForByte(std::getenv("DBUS_SESSION_BUS_ADDRESS"), dir.path(), false);
}

// What the README tells a person who wants the items gone, on a daemon of the test's own: it removes every
// item of the service.
TEST_F(StoppableDaemonTest, TheReadmesRemovalLeavesNoItem) {
    quorvel::testing::saveVaultAndGrants(std::make_shared<SecretServiceKeychain>(), account, metadataPath);
    EXPECT_EQ(quorvel::testing::clearWithSecretTool(bus.address(), keyrings / "tool"), 0);
    SecretServiceProbe probe(bus.address());
    EXPECT_EQ(probe.search(service, account).count(), 0u);
    EXPECT_EQ(probe.search(service, "grants-" + account).count(), 0u);
}

// The program and the command-line side are two services over one item and one metadata file.
TEST_F(SharedSecretServiceTest, TwoServicesWritingAtOnceLoseNoUpdate) {
    const auto open = [&] {
        auto own = std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(), service,
                                                   account, metadataPath);
        auto vaults = std::make_unique<VaultService>(own, std::make_shared<NoopAuthenticator>());
        vaults->unlock("Unlock", ApprovalCapability::readSecrets);
        return vaults;
    };
    const Uuid vault = open()->upsertVault("shop", (dir / "shop").string(), std::nullopt).id;
    constexpr int writers = 2;
    constexpr int updates = 8;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(writers);
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            try {
                auto vaults = open();
                for (int i = 0; i < updates; ++i)
                    vaults->setVariable(vault, "W" + std::to_string(w) + "_" + std::to_string(i), "v",
                                        "project");
            } catch (const std::exception& error) {
                failures[w] = error.what();
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_EQ(store.loadState().vaults.at(0).variables.size(), std::size_t{writers * updates});
    EXPECT_EQ(store.loadMetadata().vaults.at(0).variables.size(), std::size_t{writers * updates});
}

// A save that timed out while the daemon was stopped may still land once it runs again: the next operation
// reads the item, and the tracked file, put back at the time-out, follows what the item holds.
TEST_F(StoppableDaemonTest, AChangeThatLandedAfterATimeOutReachesTheTrackedFile) {
    auto store = std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(), service, account,
                                                 metadataPath);
    VaultService vaults(store, std::make_shared<NoopAuthenticator>());
    vaults.unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = vaults.upsertVault("shop", (dir / "shop").string(), std::string(".env"));
    vaults.setVariable(vault.id, "A", "1", "project");
    const auto dotenv = dir / "shop" / ".env";

    daemon->suspend();
    EXPECT_NE(keychainMessage([&] {
                  vaults.setVariable(vault.id, "A", "2", "project");
              }).find("the outcome is not known"),
              std::string::npos);
    EXPECT_EQ(readFile(dotenv), "A=1\n");
    daemon->resume();

    vaults.unlock("Unlock", ApprovalCapability::readSecrets);
    const std::string stored = store->loadState().vaults.at(0).variables.at(0).value;
    ASSERT_TRUE(stored == "1" || stored == "2");
    const bool landed = stored == "2";
    EXPECT_EQ(vaults.snapshot()->vaults.at(0).variables.at(0).value, stored);
    EXPECT_EQ(readFile(dotenv), "A=" + stored + "\n");
    EXPECT_EQ(vaults.takeNotice(),
              landed ? std::optional<std::string>("The system keyring saved the change after all; the dotenv "
                                                  "file was brought up to date")
                     : std::nullopt);
}

// A step that carries a large secret waits longer, by the secret's size: a busy machine does not make a
// large vault time out where it would have completed. Reads wait by the largest secret carried so far.
TEST_F(StoppableDaemonTest, TheBoundOfAStepGrowsWithTheSizeOfItsSecret) {
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);
    const AppState large = stateWithVariables(1500, std::string(1024, 'v'));
    const std::size_t size = AppStateJson::encodeAppState(large, JsonLayout::compact).size();
    ASSERT_GT(size, std::size_t{3} << 20);
    ASSERT_LT(size, std::size_t{4} << 20);
    store.saveState(large);

    // 5 s and 3 whole MiB at 0.4 s each; the sentence gives the whole seconds waited.
    const std::string notKnown =
        "Keychain error: The system keyring did not answer within 6 seconds: the outcome is not known.";
    EXPECT_EQ(SecretServiceKeychain::callTimeoutFor(size), std::chrono::milliseconds(6200));
    // Only the step with the secret goes unanswered.
    for (const auto& [what, method, operation] :
         std::vector<std::tuple<std::string, std::string, std::function<void()>>>{
             {"read", "GetSecret", [&] { store.loadState(); }},
             {"save", "SetSecret", [&] { store.saveState(large); }}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(store.loadState(), large);
        const DroppedCalls lost({method});
        EXPECT_EQ(keychainMessage(operation), notKnown);
        EXPECT_EQ(lost.dropped(), 1);
    }
}

// A keyring stopped past every bound: the save's outcome is not known and the process quits. The next start,
// with the keyring still stopped, shows the vaults and fails its unlock with a clear sentence; the note of
// the save stays and nothing is lost. Once the keyring runs again, the next start settles the note.
TEST_F(StoppableDaemonTest, TheNoteOfASaveOutlivesAKeyringThatStaysStoppedPastEveryBound) {
    const auto open = [&] {
        return std::make_unique<VaultService>(
            std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(), service, account,
                                            metadataPath),
            std::make_shared<NoopAuthenticator>());
    };
    const auto dotenv = dir / "shop" / ".env";
    const auto noted = [&] { return readFile(metadataPath).find("\"saveNotes\"") != std::string::npos; };
    {
        auto vaults = open();
        vaults->unlock("Unlock", ApprovalCapability::readSecrets);
        const EnvVault vault = vaults->upsertVault("shop", (dir / "shop").string(), std::string(".env"));
        vaults->setVariable(vault.id, "A", "1", "project");
        // The save itself goes unanswered: the steps before it still reach the keyring.
        const DroppedCalls lost({"SetSecret"});
        EXPECT_NE(keychainMessage([&] {
                      vaults->setVariable(vault.id, "A", "2", "project");
                  }).find("the outcome is not known"),
                  std::string::npos);
        EXPECT_EQ(lost.dropped(), 1);
    }
    daemon->suspend();
    EXPECT_EQ(readFile(dotenv), "A=1\n");
    EXPECT_TRUE(noted());
    {
        auto vaults = open();
        ASSERT_EQ(vaults->snapshot()->vaults.size(), 1u);
        EXPECT_EQ(keychainMessage([&] {
                      vaults->unlock("Unlock", ApprovalCapability::readSecrets);
                  }).rfind("Keychain error: The system keyring ", 0),
                  0u);
    }
    EXPECT_TRUE(noted()) << "the note stays for a start that can read the item";
    EXPECT_EQ(readFile(dotenv), "A=1\n");

    daemon->resume();
    auto vaults = open();
    vaults->unlock("Unlock", ApprovalCapability::readSecrets);
    const std::string stored = vaults->snapshot()->vaults.at(0).variables.at(0).value;
    ASSERT_TRUE(stored == "1" || stored == "2");
    EXPECT_EQ(readFile(dotenv), "A=" + stored + "\n");
    EXPECT_FALSE(noted());
}

// A bus that takes smaller messages than a save needs closes the connection as it comes: the sentence says
// the save was too large for it, with its size; the item keeps what it held.
TEST_F(SecretServiceTest, ASaveTooLargeForTheSessionBusSaysSo) {
    const TemporaryDirectory config;
    const auto configFile = config / "small-messages.conf";
    {
        std::ofstream out(configFile);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n<include>"
            << QUORVEL_TEST_BUS_CONFIG
            << "</include>\n<limit name=\"max_message_size\">2097152</limit>\n</busconfig>\n";
    }
    const PrivateSessionBus bus = PrivateSessionBus::empty(configFile.string());
    const ScopedEnvironment onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const TemporaryDirectory keyrings;
    const KeyringDaemon daemon(bus.address(), keyrings.path(), "throwaway");
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), service, account, metadataPath);
    const AppState small = stateWithVariables(3, "small-");
    store.saveState(small);

    const AppState large = stateWithVariables(3000, std::string(1024, 'v'));
    const std::size_t size = AppStateJson::encodeAppState(large, JsonLayout::compact).size();
    EXPECT_EQ(keychainMessage([&] { store.saveState(large); }),
              "Keychain error: The save of " + std::to_string(size) +
                  " bytes was too large for the session bus, which closed the connection.");
    EXPECT_EQ(SecretServiceProbe(bus.address()).search(service, account).count(), 1u);
}
