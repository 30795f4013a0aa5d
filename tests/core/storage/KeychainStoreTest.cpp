/*
 * Tests KeychainStore, which keeps the full state in one keychain item behind user presence.
 * Beside it, a redacted copy lives in a metadata file on disk, together with notes of saves that
 * did not finish. saveState touches only the item, saveMetadata only the file, and loadMetadata
 * never reads the keychain. Most tests drive the store directly; the unlock tests go through
 * VaultService to show that an unchanged unlock does not rewrite the file and that an item out of
 * reach never reads as an empty state. Other tests cover first start, in-place updates, size caps,
 * and error messages for keychain failures and damaged data.
 */
#include "core/storage/KeychainStore.hpp"

#include "core/auth/NoopAuthenticator.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/service/VaultService.hpp"
#include "core/support/FileSystem.hpp"
#include "support/ExpectThrow.hpp"
#include "support/HistoryFixtures.hpp"
#include "support/InMemoryKeychain.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace quorvel;
using quorvel::testing::InMemoryKeychain;
using quorvel::testing::readFile;
using quorvel::testing::ScopedEnvironment;
using quorvel::testing::TemporaryDirectory;
using quorvel::testing::thrownMessage;
using Operation = InMemoryKeychain::Operation;

namespace {

const KeychainItemQuery stateItem{"org.quorvel.Quorvel", "vault-state"};
const Date when = makeUtcDate(2026, 5, 6, 7, 8, 9);
// A marker value; the tests check that no written file and no error message contains it.
const std::string secretValue = "sk-live-7f3a9c-do-not-leak";

// Two vaults: one with an empty value next to the marker, one with no variables and no file name;
// the secret record shares the variable's id.
AppState stateWithValues() {
    const Uuid variableId = Uuid::random();
    AppState state;
    state.vaults.push_back({Uuid::random(),
                            "shop",
                            "/home/dev/shop",
                            ".env",
                            {{variableId, "API_TOKEN", secretValue, "project", when},
                             {Uuid::random(), "EMPTY", "", "local", when}},
                            when});
    state.vaults.push_back({Uuid::random(), "blog", "/home/dev/blog", std::nullopt, {}, when});
    state.secrets.push_back(
        {variableId, "API_TOKEN", secretValue, "project", "ab12", std::string("manual"), when});
    state.projectSecretUses.push_back(
        {Uuid::random(), "/home/dev/shop", ".env", "API_TOKEN", variableId, when, when});
    state.auditEvents.push_back({Uuid::random(),
                                 AuditEvent::EventType::secretUpdated,
                                 when,
                                 "Updated API_TOKEN",
                                 {{"key", "API_TOKEN"}}});
    return state;
}

// A new inode after a call means the file was replaced, and the same inode means it was not
// written; lstat's result is not checked, so a missing path reads as inode 0.
ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_ino;
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Mask 07777 keeps the setuid, setgid and sticky bits, so any extra bit fails the 0700 and
    // 0600 comparisons.
    return info.st_mode & 07777;
}

class KeychainStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    TemporaryDirectory dir;
    // Two folders deep under the temporary folder, so tests can check whether "support" was
    // created.
    std::filesystem::path metadataPath = dir / "support" / "org.quorvel.Quorvel" / "vault-metadata.json";
    KeychainStore store{keychain, "org.quorvel.Quorvel", "vault-state", metadataPath};
};

} // namespace

TEST_F(KeychainStoreTest, FirstStartReadsEmptyAndTheFirstSaveAddsTheItemAndTheFile) {
    EXPECT_EQ(store.loadMetadata(), AppState{});
    EXPECT_EQ(store.loadState(), AppState{});
    EXPECT_FALSE(std::filesystem::exists(dir / "support")) << "reading must create nothing";

    store.saveState(stateWithValues());
    EXPECT_EQ(keychain->addCount(), 1);
    EXPECT_EQ(keychain->updateCount(), 0);
    // saveState writes only the item; the metadata file appears only when saveMetadata runs.
    EXPECT_FALSE(std::filesystem::exists(metadataPath))
        << "the item only; the metadata file is a step of its own";
    store.saveMetadata(stateWithValues());
    EXPECT_EQ(modeOf(metadataPath.parent_path()), 0700u);
    EXPECT_EQ(modeOf(metadataPath), 0600u);
}

TEST_F(KeychainStoreTest, TheItemHoldsTheFullStateBehindUserPresence) {
    const AppState state = stateWithValues();
    store.saveState(state);

    const auto item = keychain->item(stateItem);
    ASSERT_TRUE(item && item->data);
    EXPECT_EQ(AppStateJson::decodeAppState(*item->data), state);
    EXPECT_EQ(item->data->find('\n'), std::string::npos) << "compact JSON";
    // Access control pairs this-device-while-unlocked with user presence, unlike the grant item,
    // which has none.
    EXPECT_EQ(item->accessControl, (KeychainAccessControl{KeychainAccessibility::whenUnlockedThisDeviceOnly,
                                                          KeychainAccessControlFlags::userPresence}));
    EXPECT_EQ(item->label, "Quorvel Secret Vault");
    EXPECT_EQ(item->description, "Access the Quorvel secret vault.");

    EXPECT_EQ(store.loadState(), state);
    const auto contexts = keychain->readContexts();
    ASSERT_FALSE(contexts.empty());
    EXPECT_EQ(contexts.back().localizedReason, "Access the Quorvel secret vault.");
    // Reading the full state, unlike reading grants, may prompt the user, with the vault's own
    // reason.
    EXPECT_TRUE(contexts.back().interactionAllowed);
}

TEST_F(KeychainStoreTest, LaterSavesUpdateTheOneItemInPlace) {
    AppState state = stateWithValues();
    store.saveState(state);
    // After a change and two saves: one add, two updates, still one item, holding the latest
    // value.
    state.vaults[0].variables[0].value = "rotated";
    store.saveState(state);
    store.saveState(state);

    EXPECT_EQ(keychain->itemCount(), 1u);
    EXPECT_EQ(keychain->addCount(), 1);
    EXPECT_EQ(keychain->updateCount(), 2);
    EXPECT_EQ(store.loadState(), state);
}

TEST_F(KeychainStoreTest, TheMetadataFileHoldsTheRedactedStateOnly) {
    const AppState state = stateWithValues();
    store.saveMetadata(state);

    const std::string written = readFile(metadataPath);
    EXPECT_EQ(written.find(secretValue), std::string::npos);
    EXPECT_EQ(written.find('\n'), std::string::npos) << "compact JSON";
    const AppState metadata = AppStateJson::decodeAppState(written);
    EXPECT_EQ(metadata, state.redactedForMetadata());
    EXPECT_TRUE(metadata.secrets.empty());
    EXPECT_EQ(metadata.vaults.size(), 2u);
    EXPECT_EQ(store.loadMetadata(), metadata);
}

TEST_F(KeychainStoreTest, AMetadataFileWithValuesIsRewrittenRedactedOnTheFirstReadOnly) {
    const AppState state = stateWithValues();
    files::createPrivateDirectories(metadataPath.parent_path());
    // A metadata file that still holds values, pretty-printed, as if written with the full state.
    files::writeAtomically(metadataPath, AppStateJson::encodeAppState(state, JsonLayout::pretty));
    const ino_t before = inodeOf(metadataPath);

    EXPECT_EQ(store.loadMetadata(), state.redactedForMetadata());
    const ino_t rewritten = inodeOf(metadataPath);
    // The first read returns the redacted state and replaces the file (new inode) with one that
    // lacks the value.
    EXPECT_NE(rewritten, before);
    EXPECT_EQ(readFile(metadataPath).find(secretValue), std::string::npos);

    EXPECT_EQ(store.loadMetadata(), state.redactedForMetadata());
    // The file is now redacted, so a second read leaves it alone.
    EXPECT_EQ(inodeOf(metadataPath), rewritten) << "a clean file is not written again";
    EXPECT_EQ(keychain->readContexts().size(), 0u) << "metadata never touches the keychain";
}

TEST_F(KeychainStoreTest, AnUnreadableOrMalformedMetadataFileIsAnError) {
    // A folder at the file's path is a FileError; a well-formed file whose vaults member has the
    // wrong type is a JsonDecodingError.
    std::filesystem::create_directories(metadataPath);
    EXPECT_THROW(store.loadMetadata(), FileError);
    std::filesystem::remove(metadataPath);
    dir.write("support/org.quorvel.Quorvel/vault-metadata.json", "{\"vaults\": 3}");
    EXPECT_THROW(store.loadMetadata(), JsonDecodingError);
}

TEST_F(KeychainStoreTest, TheDefaultMetadataFileLiesInTheDataHome) {
    // The data home comes from XDG_DATA_HOME while this guard lives; the default path is the data
    // home, then the application folder, then vault-metadata.json.
    ScopedEnvironment dataHome("XDG_DATA_HOME", (dir / "data").string());
    KeychainStore defaultStore(keychain, "org.quorvel.Quorvel", "vault-state");
    const auto expected = dir / "data" / "org.quorvel.Quorvel" / "vault-metadata.json";
    EXPECT_EQ(defaultStore.metadataPath(), expected);

    defaultStore.saveMetadata(stateWithValues());
    EXPECT_EQ(modeOf(expected), 0600u);

    // The folder is named after the application, not after the service a store was given.
    KeychainStore otherService(keychain, "other.service", "vault-state");
    EXPECT_EQ(otherService.metadataPath(), expected);
}

// With an explicit path, nothing is created under the data home even though it is set.
TEST_F(KeychainStoreTest, AnExplicitMetadataPathIsTheOnlyFileWritten) {
    ScopedEnvironment dataHome("XDG_DATA_HOME", (dir / "data").string());
    store.saveState(stateWithValues());
    store.saveMetadata(stateWithValues());
    EXPECT_TRUE(std::filesystem::exists(metadataPath));
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST_F(KeychainStoreTest, KeychainFailuresCarryTheSystemsMessageOrTheStatus) {
    keychain->setErrorMessage(-25308, "The system keyring is locked.");
    struct Case {
        Operation operation;
        KeychainStatus status;
        std::optional<std::string> ownMessage;
        std::string expected;
    };
    // A failure's own message is what that very call said; it wins over the status's general text.
    const Case cases[] = {
        {Operation::copyMatching, -25308, std::nullopt, "Keychain error: The system keyring is locked."},
        {Operation::copyMatching, -128, std::nullopt, "Keychain error: OSStatus -128"},
        {Operation::copyMatching, -25308, "Locked (this read).", "Keychain error: Locked (this read)."},
        {Operation::update, -25308, std::nullopt, "Keychain error: The system keyring is locked."},
        {Operation::update, -61, std::nullopt, "Keychain error: OSStatus -61"},
        {Operation::update, -61, "No access (this update).", "Keychain error: No access (this update)."},
        {Operation::add, -34018, std::nullopt, "Keychain error: OSStatus -34018"},
        {Operation::add, -34018, "Refused (this add).", "Keychain error: Refused (this add)."},
    };
    // Each case first clears the previous failure; read failures go through loadState and add or
    // update failures through saveState.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        keychain->stopFailing();
        keychain->failOn(c.operation, c.status, c.ownMessage);
        try {
            if (c.operation == Operation::copyMatching)
                store.loadState();
            else
                store.saveState(stateWithValues());
            FAIL() << "no error";
        } catch (const QuorvelError& error) {
            EXPECT_EQ(error.kind(), QuorvelError::Kind::keychain);
            EXPECT_STREQ(error.what(), c.expected.c_str());
        }
        // After every failing case there is still no item and no metadata file.
        EXPECT_EQ(keychain->itemCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(metadataPath))
            << "a failed keychain write leaves the file alone";
    }
}

TEST_F(KeychainStoreTest, SuccessWithoutDataIsAFailureNotAnEmptyState) {
    // An item that exists but holds no data is a keychain error with status 0, not the empty
    // state.
    keychain->putItem(stateItem, {});
    try {
        store.loadState();
        FAIL() << "no error";
    } catch (const QuorvelError& error) {
        EXPECT_STREQ(error.what(), "Keychain error: OSStatus 0");
    }
}

TEST_F(KeychainStoreTest, NoAccessControlMeansNothingIsWritten) {
    // When the user-presence access control cannot be built, the save fails before any item or
    // file is written.
    keychain->failAccessControl();
    try {
        store.saveState(stateWithValues());
        FAIL() << "no error";
    } catch (const QuorvelError& error) {
        EXPECT_STREQ(error.what(), "Keychain error: Unable to create Keychain user-presence access control.");
    }
    EXPECT_EQ(keychain->itemCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(metadataPath));
}

TEST_F(KeychainStoreTest, AMetadataFailureAfterTheKeychainWriteIsThrownAndTheItemKeepsTheNewState) {
    // A regular file named "support" blocks the metadata folder; saveState still succeeds because
    // it never touches the file.
    dir.write("support", "a file where the folder should be");
    const AppState state = stateWithValues();
    store.saveState(state);
    // The metadata step fails on its own, and the item keeps the state already written.
    EXPECT_THROW(store.saveMetadata(state), FileError);
    const auto item = keychain->item(stateItem);
    ASSERT_TRUE(item && item->data);
    EXPECT_EQ(AppStateJson::decodeAppState(*item->data), state);
}

TEST_F(KeychainStoreTest, ADamagedItemNeverPutsItsValueIntoTheMessage) {
    // Three items holding the marker: inside an id that is no UUID, beside a key of the wrong
    // type, and in text cut off in the middle of a string.
    const std::string damaged[] = {
        R"({"vaults":[{"id":")" + secretValue + R"(","name":"x"}]})",
        R"({"vaults":[],"secrets":[{"id":"22222222-2222-4222-8222-222222222222","value":")" + secretValue +
            R"(","key":7}]})",
        R"({"vaults":[],"secrets":[{"value":")" + secretValue,
    };
    for (const auto& data : damaged) {
        keychain->putItem(stateItem, {data, std::nullopt, std::nullopt, "", ""});
        try {
            store.loadState();
            FAIL() << "no error";
        } catch (const JsonDecodingError& error) {
            EXPECT_EQ(std::string(error.what()).find(secretValue), std::string::npos) << error.what();
            // Even the marker's prefix must not appear, so no part of the value is quoted.
            EXPECT_EQ(std::string(error.what()).find("sk-live"), std::string::npos) << error.what();
        }
    }
}

// A vault cut short where a provider's editor rewrote it (KeePassXC's text field keeps 32,767 characters):
// the sentence names the item and says how to get back, and the item is left as it is.
TEST_F(KeychainStoreTest, AnItemCutShortIsNamedWithTheWayBackAndLeftAsItIs) {
    AppState state = stateWithValues();
    // A 40000-character value makes the compact text longer than 32767 bytes, so cutting there
    // leaves JSON that ends mid-string.
    state.vaults[0].variables[0].value = std::string(40000, 'v');
    const std::string whole = AppStateJson::encodeAppState(state, JsonLayout::compact);
    const std::string cut = whole.substr(0, 32767);
    keychain->putItem(stateItem, {cut, std::nullopt, std::nullopt, "", ""});
    try {
        store.loadState();
        FAIL() << "no error";
    } catch (const JsonDecodingError& error) {
        // The message places the error at byte 32768, one past the 32767 bytes kept.
        EXPECT_EQ(
            std::string(error.what()),
            "The keyring item \"Quorvel Secret Vault\" under org.quorvel.Quorvel cannot be read. The stored "
            "document is not valid JSON (at byte 32768). Nothing was changed. To get the vaults back, "
            "restore an earlier version of the item from the keyring's own history of it (in KeePassXC, "
            "the entry's History), or remove the item to start again without its vaults.");
    }
    // The cut item is left exactly as it was.
    EXPECT_EQ(keychain->item(stateItem)->data, cut);
}

// Past the cap an item or a file is refused with a sentence and left as it is; nothing larger is written.
TEST_F(KeychainStoreTest, AnItemOrAMetadataFileOverTheCapIsRefusedAndLeftAsItIs) {
    constexpr std::size_t cap = 4096;
    // Same item and file as the fixture's store but with a 4096-byte cap; the uncapped store
    // writes the large state first.
    KeychainStore small(keychain, "org.quorvel.Quorvel", "vault-state", metadataPath, cap);
    AppState big = stateWithValues();
    big.vaults[0].name = std::string(cap, 'n');
    // The sizes come from the same encoders, so the expected messages can quote exact byte counts.
    const std::size_t itemSize = AppStateJson::encodeAppState(big, JsonLayout::compact).size();
    const std::size_t fileSize = AppStateJson::encodeMetadata(big, JsonLayout::compact).size();

    store.saveState(big);
    store.saveMetadata(big);
    const auto item = keychain->item(stateItem)->data;
    const std::string file = readFile(metadataPath);
    const int writes = keychain->updateCount() + keychain->addCount();

    EXPECT_EQ(thrownMessage<QuorvelError>([&] { small.loadState(); }),
              "The vaults in the system keyring take " + std::to_string(itemSize) +
                  " bytes, more than the 4096 bytes that are read; the item was left as it is.");
    // The sentence names the file to move away; the item, behind it, holds every vault.
    EXPECT_EQ(
        thrownMessage<FileError>([&] { small.loadMetadata(); }),
        "The metadata file " + metadataPath.string() +
            " is larger than the 4096 bytes that are read. To recover, quit Quorvel, move that file out "
            "of its folder and start Quorvel again: the vaults are read again from the system keyring "
            "at the next unlock, and nothing stored there is lost.");
    EXPECT_EQ(thrownMessage<QuorvelError>([&] { small.saveState(big); }),
              "The vaults would take " + std::to_string(itemSize) +
                  " bytes in the system keyring, more than the 4096 bytes they may take; nothing was saved.");
    EXPECT_EQ(thrownMessage<QuorvelError>([&] { small.saveMetadata(big); }),
              "The metadata file " + metadataPath.string() + " would take " + std::to_string(fileSize) +
                  " bytes, more than the 4096 bytes it may take; it was left as it is.");
    // None of the four refusals wrote: the item, the write counts and the file are all unchanged.
    EXPECT_EQ(keychain->item(stateItem)->data, item);
    EXPECT_EQ(keychain->updateCount() + keychain->addCount(), writes);
    EXPECT_EQ(readFile(metadataPath), file);
}

TEST_F(KeychainStoreTest, MetadataThatIsAlreadyInTheFileIsNotWrittenAgain) {
    const AppState state = stateWithValues();
    store.saveMetadata(state);
    const ino_t first = inodeOf(metadataPath);
    store.saveMetadata(state);
    // Saving the same metadata again keeps the inode; renaming the second vault makes it change.
    EXPECT_EQ(inodeOf(metadataPath), first);
    AppState renamed = state;
    renamed.vaults[1].name = "news";
    store.saveMetadata(renamed);
    EXPECT_NE(inodeOf(metadataPath), first);
    EXPECT_EQ(store.loadMetadata(), renamed.redactedForMetadata());
}

// An unlock reads the item and finds the metadata it would write already in the file.
TEST_F(KeychainStoreTest, AnUnlockThatChangesNothingLeavesTheMetadataFile) {
    // One store shared by two services in turn; the first, in its own scope, creates a vault and a
    // variable, which saves both the item and the file.
    auto shared =
        std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state", metadataPath);
    {
        VaultService first(shared, std::make_shared<NoopAuthenticator>());
        first.unlock("Unlock", ApprovalCapability::readSecrets);
        first.setVariable(first.upsertVault("shop", "/home/dev/shop", std::nullopt).id, "A", "1", "project");
    }
    const ino_t before = inodeOf(metadataPath);
    VaultService next(shared, std::make_shared<NoopAuthenticator>());
    next.unlock("Unlock", ApprovalCapability::readSecrets);
    // The second unlock reads the item and finds the file already matches, so the inode stays the
    // same.
    EXPECT_EQ(inodeOf(metadataPath), before);
    EXPECT_EQ(next.snapshot()->vaults[0].variables[0].value, "1");
}

// A state over the cap loses its oldest history first, and the user is told; one that is still over the cap
// without any history is refused as before, and keeps its history for a later save.
TEST_F(KeychainStoreTest, AStateOverTheCapLosesItsOldestHistoryFirst) {
    // A cap of 256 KiB, which is the 262144 bytes quoted in the notice below.
    constexpr std::size_t cap = 256 * 1024;
    auto small =
        std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state", metadataPath, cap);
    VaultService service(small, std::make_shared<NoopAuthenticator>());
    service.unlock("Unlock", ApprovalCapability::readSecrets);
    const Uuid vault = service.upsertVault("shop", "/home/dev/shop", std::nullopt).id;
    service.setVariable(vault, "LARGE", std::string(60 * 1024, 'v'), "project");
    AppState grown = *service.snapshot();
    grown.auditEvents = quorvel::testing::importHistory(96 * 1024, makeUtcDate(2020, 1, 1));
    // Saved straight through the store, bypassing the service, to set up a large history beside
    // the large value.
    small->saveState(grown);
    small->saveMetadata(grown);

    VaultService next(small, std::make_shared<NoopAuthenticator>());
    next.unlock("Unlock", ApprovalCapability::readSecrets);
    // The extra value pushes the state over the cap, and the test expects the save to go through
    // with older events dropped.
    next.setVariable(vault, "MORE", std::string(40 * 1024, 'm'), "project");
    const AppState stored = small->loadState();
    EXPECT_EQ(stored.vaults[0].variables.size(), 2u);
    EXPECT_LT(stored.auditEvents.size(), grown.auditEvents.size() + 1);
    EXPECT_EQ(stored.auditEvents.back().summary, "Stored MORE in shop");
    // With N earlier events plus the new one and M kept, N+1−M were dropped and the first kept is
    // grown[N+1−M]; for example N=10, M=7 drops 4 and keeps grown[4] onward.
    EXPECT_EQ(stored.auditEvents.front().id,
              grown.auditEvents[grown.auditEvents.size() + 1 - stored.auditEvents.size()].id)
        << "the oldest went first";
    const auto notice = next.takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->starts_with("The vaults and their history would have taken ")) << *notice;
    EXPECT_TRUE(notice->ends_with(" bytes, more than the 262144 bytes they may take: the history's " +
                                  std::to_string(grown.auditEvents.size() + 1 - stored.auditEvents.size()) +
                                  " oldest events were dropped so that they could be saved"))
        << *notice;
    // The metadata file matches the trimmed state that was stored.
    EXPECT_EQ(small->loadMetadata(), stored.redactedForMetadata());

    const auto history = next.snapshot()->auditEvents;
    // A value as large as the cap cannot fit even with no history: the save is refused, and both
    // the stored item and the service's history stay as they were.
    EXPECT_TRUE(thrownMessage<QuorvelError>([&] {
                    next.setVariable(vault, "HUGE", std::string(cap, 'h'), "project");
                }).starts_with("The vaults would take "));
    EXPECT_EQ(small->loadState(), stored);
    EXPECT_EQ(next.snapshot()->auditEvents, history);
}

// An item the search cannot find while the metadata file lists vaults sits in a keyring out of reach (a
// closed database, say): it never reads as an empty state, and the service's unlock rewrites nothing.
TEST_F(KeychainStoreTest, AnItemOutOfReachWhileTheMetadataListsVaultsIsAnErrorAndNothingIsRewritten) {
    auto shared =
        std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state", metadataPath);
    shared->saveState(stateWithValues());
    shared->saveMetadata(stateWithValues());
    const std::string metadata = readFile(metadataPath);
    // The read reports keychainItemNotFound while the metadata file still lists two vaults.
    keychain->failOn(Operation::copyMatching, keychainItemNotFound);

    const std::string outOfReach =
        "Keychain error: The system keyring holds no Quorvel vaults, but " + metadataPath.string() +
        " lists 2 vaults: they may sit in a locked or closed keyring. Open it and try again; nothing was "
        "changed. If the vaults were removed from the keyring on purpose, move that file away to start "
        "empty.";
    EXPECT_EQ(thrownMessage<QuorvelError>([&] { shared->loadState(); }), outOfReach);
    VaultService service(shared, std::make_shared<NoopAuthenticator>());
    EXPECT_EQ(thrownMessage<QuorvelError>([&] { service.unlock("Unlock", ApprovalCapability::readSecrets); }),
              outOfReach);
    EXPECT_EQ(readFile(metadataPath), metadata);
    // The service keeps the two vaults read from the metadata file but has not loaded the secret
    // state.
    EXPECT_EQ(service.snapshot()->vaults.size(), 2u);
    EXPECT_FALSE(service.hasLoadedSecretState());

    // Once the item is in reach again, it is what the service reads.
    keychain->stopFailing();
    service.unlock("Unlock", ApprovalCapability::readSecrets);
    // Once reads succeed again, the same service unlocks and reads the real values.
    EXPECT_EQ(service.snapshot()->vaults[0].variables[0].value, secretValue);
}

// The notes travel in the metadata file's own member, in the bytes the earlier releases wrote for them, so
// that a release before or after this one reads the file, and they come back from it as they went in: both
// formats of note, and a note of a newer release kept as it stood (a hand edit's spaces dropped).
TEST_F(KeychainStoreTest, NotesAreWrittenInTheBytesEarlierReleasesWroteAndReadBack) {
    const AppState state = stateWithValues();
    const Uuid vaultID = state.vaults[0].id;
    const Uuid fingerprinted = Uuid::random();
    const Uuid keysOnly = Uuid::random();
    const std::string oldSha(64, 'a');
    const std::string newSha(64, 'b');
    // Two notes: the one whose final flag is true is expected as format "2" with fingerprints and
    // a kept name, the other as format "1" with a backup name; one unreadable note is kept as raw
    // text.
    SaveNotes notes;
    notes.notes.push_back({fingerprinted,
                           {{vaultID,
                             "/home/dev/shop",
                             ".env",
                             {"API_TOKEN", "B\u00E9"},
                             {"OLD"},
                             true,
                             std::string("11111111-1111-4111-8111-111111111111.kept"),
                             oldSha,
                             newSha,
                             {}},
                            {vaultID,
                             "/home/dev/new/deep",
                             ".env",
                             {"X"},
                             {},
                             false,
                             std::nullopt,
                             std::nullopt,
                             newSha,
                             {"/home/dev/new/deep", "/home/dev/new"}}},
                           true});
    notes.notes.push_back({keysOnly,
                           {{vaultID,
                             "/home/dev/shop",
                             ".env",
                             {"A"},
                             {},
                             true,
                             std::nullopt,
                             std::nullopt,
                             {},
                             {},
                             std::string(".env.quorvel-backup-0A1B2C3D")}},
                           false});
    notes.unreadable.push_back(R"({"files":[{"path":"/x/.env"}],"format":"3"})");

    // The expected bytes are built separately: the redacted state plus saveNotes, where "existed"
    // is the string "true" and absent members are left out.
    nlohmann::json tree = AppStateJson::encode(state.redactedForMetadata());
    tree["saveNotes"] =
        nlohmann::json::array({{{"format", "2"},
                                {"eventID", fingerprinted.toString()},
                                {"files",
                                 {{{"vaultID", vaultID.toString()},
                                   {"folder", "/home/dev/shop"},
                                   {"name", ".env"},
                                   {"upsertingKeys", {"API_TOKEN", "B\u00E9"}},
                                   {"removingKeys", {"OLD"}},
                                   {"createdFolders", nlohmann::json::array()},
                                   {"existed", "true"},
                                   {"kept", "11111111-1111-4111-8111-111111111111.kept"},
                                   {"oldSHA256", oldSha},
                                   {"newSHA256", newSha}},
                                  {{"vaultID", vaultID.toString()},
                                   {"folder", "/home/dev/new/deep"},
                                   {"name", ".env"},
                                   {"upsertingKeys", {"X"}},
                                   {"removingKeys", nlohmann::json::array()},
                                   {"createdFolders", {"/home/dev/new/deep", "/home/dev/new"}},
                                   {"newSHA256", newSha}}}}},
                               {{"format", "1"},
                                {"eventID", keysOnly.toString()},
                                {"files",
                                 {{{"vaultID", vaultID.toString()},
                                   {"folder", "/home/dev/shop"},
                                   {"name", ".env"},
                                   {"upsertingKeys", {"A"}},
                                   {"removingKeys", nlohmann::json::array()},
                                   {"createdFolders", nlohmann::json::array()},
                                   {"existed", "true"},
                                   {"backup", ".env.quorvel-backup-0A1B2C3D"}}}}},
                               nlohmann::json::parse(notes.unreadable[0])});
    // Added to the file this version wrote, or written anew with the state: a file without notes, a file
    // that already has some, a file of another layout, no file.
    const std::string pretty = AppStateJson::encode(state.redactedForMetadata()).dump(2);
    // From each starting file (compact metadata, one already holding the notes, pretty metadata,
    // none), saveNotes must produce exactly the compact expected text.
    for (const auto& before : std::vector<std::optional<std::string>>{
             AppStateJson::encodeMetadata(state, JsonLayout::compact), tree.dump(), pretty, std::nullopt}) {
        SCOPED_TRACE(before ? before->substr(0, 40) : "no file");
        std::filesystem::remove(metadataPath);
        if (before)
            dir.write("support/org.quorvel.Quorvel/vault-metadata.json", *before);
        store.saveNotes(state, notes);
        EXPECT_EQ(readFile(metadataPath), tree.dump());
    }
    store.saveMetadata(state, notes);
    EXPECT_EQ(readFile(metadataPath), tree.dump());
    EXPECT_EQ(readFile(metadataPath).find(secretValue), std::string::npos);

    const SaveNotes read = store.loadSaveNotes();
    EXPECT_EQ(read.notes, notes.notes);
    EXPECT_EQ(read.unreadable, notes.unreadable);
    EXPECT_TRUE(read.setAside.empty());
    EXPECT_EQ(store.loadMetadata(), state.redactedForMetadata());

    // Spaces and lines of a hand edit.
    std::string edited = readFile(metadataPath);
    // Spaces and a line break after the member name and inside the raw note must not change what
    // is read back; the raw note comes back compact.
    const auto at = edited.find(R"("saveNotes":)");
    edited.erase(at, std::string(R"("saveNotes":)").size());
    edited.insert(at, "\"saveNotes\" :\n  ");
    const auto kept = edited.find(notes.unreadable[0]);
    edited.replace(kept, notes.unreadable[0].size(),
                   "{ \"files\" : [ { \"path\" : \"/x/.env\" } ] ,\n \"format\":\"3\" }");
    files::writeAtomically(metadataPath, edited);
    const SaveNotes again = store.loadSaveNotes();
    EXPECT_EQ(again.notes, notes.notes);
    EXPECT_EQ(again.unreadable, notes.unreadable);
}

// A metadata file that is not JSON, or not the document, names itself and says how to recover; nothing is
// written over it.
TEST_F(KeychainStoreTest, AMetadataFileThatIsNotTheDocumentIsNamed) {
    // Four damaged files: an unterminated object, an array, a byte that is not UTF-8, and vaults
    // of the wrong type beside saveNotes.
    for (const std::string damaged : {"{\"vaults\":[", "[]", "\xff", "{\"saveNotes\":[],\"vaults\":3}"}) {
        SCOPED_TRACE(damaged);
        dir.write("support/org.quorvel.Quorvel/vault-metadata.json", damaged);
        const std::string message = thrownMessage<JsonDecodingError>([&] { store.loadMetadata(); });
        EXPECT_TRUE(
            message.starts_with("The metadata file " + metadataPath.string() + " could not be read: "))
            << message;
        EXPECT_NE(message.find("move that file out of its folder"), std::string::npos) << message;
        // Each message names the file and the way to recover, and the damaged bytes stay on disk.
        EXPECT_EQ(readFile(metadataPath), damaged);
    }
}
