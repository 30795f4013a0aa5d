#include "support/InterruptedSave.hpp"

#include "ServiceFixture.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/storage/FileStateStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Sha256.hpp"
#include "support/InMemoryKeychain.hpp"

using namespace quorvel;
using namespace quorvel::testing;

// A process killed at any write of a save, and started again: the tracked files and the item agree, the item
// holds the whole change or none of it, what the save made for a change that never reached the item is gone,
// and the note is settled.
class InterruptedSave : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::filesystem::path statePath = dir / "data" / "state.json";

    std::unique_ptr<VaultService> open(std::shared_ptr<SecretStoring> store,
                                       std::shared_ptr<FileAccess> files = FileAccess::local()) {
        auto service = std::make_unique<VaultService>(std::move(store), std::make_shared<NoopAuthenticator>(),
                                                      std::move(files));
        service->unlock("Unlock", ApprovalCapability::readSecrets);
        return service;
    }
};

// Each round twice: the user leaves the files alone until the next start, or adds a line to one by hand.
TEST_F(InterruptedSave, AKillAtAnyWriteOfASaveIsSettledAtTheNextStart) {
    bool cutBeforeARename = false;
    for (const auto& change : interruptedChanges(dir.path())) {
        for (const bool handEdited : {false, true}) {
            bool finished = false;
            int steps = 0;
            for (int step = 1; !finished; ++step) {
                SCOPED_TRACE(startRound(dir.path(), change, step, handEdited));
                ASSERT_LT(step, 20);
                seedInterruptedSave(*open(std::make_shared<FileStateStore>(statePath)), dir.path());
                std::string report;
                const ChildEnd end = runKilledAt(
                    step, [&] { return std::make_shared<FileStateStore>(statePath); }, change, &report);
                ASSERT_NE(end, ChildEnd::failed) << report;
                finished = end == ChildEnd::finished;
                steps = step;
                // Whatever the save left for the next start lies in the program's own folder, but for a
                // temporary file of a write cut short before its rename, which the next start removes.
                EXPECT_EQ(strangersInProjects(dir.path(), true), "");
                cutBeforeARename = cutBeforeARename || !strangersInProjects(dir.path()).empty();
                if (handEdited)
                    addLineByHand(dir.path());

                auto store = std::make_shared<FileStateStore>(statePath);
                auto service = open(store);
                EXPECT_EQ(wrongAfterRestart(*service, *store, dir.path(), handEdited), "");
                // The settlement is said once: what a later operation does has nothing to settle.
                service->takeNotice();
                service->setVariable(service->snapshot()->vaults.at(0).id, "LATER", "1", "project");
                EXPECT_EQ(service->takeNotice(), std::nullopt);
            }
            // The note, each file (and its old text kept) before and after its rename, the item, the
            // metadata; and one run that finished.
            EXPECT_GE(steps, 6) << change.name;
        }
    }
    EXPECT_TRUE(cutBeforeARename) << "some kill left a temporary file in a project";
}

namespace {

const std::string unreadableNote =
    "A note of a save that did not finish could not be read by this version of Quorvel (a newer version may "
    "have written it); it was kept, and the dotenv files it names were left as they are";

} // namespace

// A note of a newer version is kept through every later write of the metadata file, and said once; the file
// still reads as the redacted document for a reader that knows no notes, and the program goes on.
TEST_F(InterruptedSave, ANoteOfANewerVersionIsKeptAndSaid) {
    const auto metadataPath = dir / "data" / "vault-metadata.json";
    const auto keychain = std::make_shared<InMemoryKeychain>();
    const auto store = [&] {
        return std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state", metadataPath);
    };
    {
        auto first = open(store());
        const EnvVault shop = first->upsertVault("shop", (dir / "shop").string(), std::string(".env"));
        first->setVariable(shop.id, "A", "secret-1", "project");
    }
    auto document = nlohmann::json::parse(readFile(metadataPath));
    const nlohmann::json newer = {{"format", "2"}, {"files", {{{"path", "/elsewhere/.env"}, {"rank", 3}}}}};
    document["saveNotes"] = nlohmann::json::array({newer, "not a note at all"});
    files::writeAtomically(metadataPath, document.dump());

    auto service = std::make_unique<VaultService>(store(), std::make_shared<NoopAuthenticator>());
    EXPECT_EQ(service->takeNotice(), unreadableNote);
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    const Uuid shopID = service->snapshot()->vaults.at(0).id;
    service->setVariable(shopID, "B", "secret-2", "project");
    EXPECT_EQ(service->takeNotice(), std::nullopt);

    const std::string text = readFile(metadataPath);
    EXPECT_EQ(nlohmann::json::parse(text)["saveNotes"], nlohmann::json::array({newer, "not a note at all"}));
    EXPECT_EQ(text.find("secret-"), std::string::npos);
    const AppState read = AppStateJson::decodeAppState(text);
    EXPECT_EQ(read.vaults.at(0).variables.size(), 2u);
    EXPECT_TRUE(read.isRedacted());
    EXPECT_EQ(trackedFileDisagreements(store()->loadState()), "");
}

// A note nested far deeper than any note is, or one that cannot be read and is larger than any note, is set
// aside beside the metadata file, byte for byte, and said with both paths; the program starts, a note of a
// newer version beside it is still kept, and the next save's metadata no longer carries it. The members of
// the file are out of their sorted order, as a hand edit leaves them.
TEST_F(InterruptedSave, ANoteTooDeepOrTooLargeIsSetAsideAndTheProgramStarts) {
    const std::string newer = R"({"format":"3","files":[{"path":"/elsewhere/.env"}]})";
    const struct {
        const char* name;
        std::string entry;
        std::string problem;
    } cases[] = {
        {"nested 100,000 deep", std::string(100000, '[') + std::string(100000, ']'),
         "is nested deeper than 64 levels"},
        {"huge", R"({"format":"3","blob":")" + std::string(5 * 1024 * 1024, 'x') + "\"}",
         "cannot be read and takes more than 4194304 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "data");
        const auto metadataPath = dir / "data" / "vault-metadata.json";
        const auto keychain = std::make_shared<InMemoryKeychain>();
        const auto store = [&] {
            return std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state",
                                                   metadataPath);
        };
        {
            auto first = open(store());
            const EnvVault shop = first->upsertVault("shop", (dir / "shop").string(), std::string(".env"));
            first->setVariable(shop.id, "A", "secret-1", "project");
        }
        const std::string before = readFile(metadataPath);
        files::writeAtomically(metadataPath,
                               "{\"saveNotes\": [ " + newer + " ,\n" + c.entry + " ]," + before.substr(1));

        auto service = std::make_unique<VaultService>(store(), std::make_shared<NoopAuthenticator>());
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
            if (entry.path().filename().string().starts_with("vault-metadata.json.unreadable-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.entry);
        const auto notice = service->takeNotice().value_or("");
        EXPECT_NE(notice.find("A note of a save that did not finish, in " + metadataPath.string() + ", " +
                              c.problem + "; it was set aside as " + aside[0].string() +
                              ", and the dotenv files it may name were left as they are"),
                  std::string::npos)
            << notice.substr(0, 1000);
        EXPECT_NE(notice.find(unreadableNote), std::string::npos) << notice.substr(0, 1000);

        service->unlock("Unlock", ApprovalCapability::readSecrets);
        service->setVariable(service->snapshot()->vaults.at(0).id, "B", "secret-2", "project");
        const std::string text = readFile(metadataPath);
        EXPECT_EQ(nlohmann::json::parse(text)["saveNotes"],
                  nlohmann::json::array({nlohmann::json::parse(newer)}));
        EXPECT_NE(text.find(newer), std::string::npos) << "written back as it was, compact";
        EXPECT_EQ(AppStateJson::decodeAppState(text).vaults.at(0).variables.size(), 2u);

        service = std::make_unique<VaultService>(store(), std::make_shared<NoopAuthenticator>());
        EXPECT_EQ(service->takeNotice(), unreadableNote) << "set aside once";
    }
}

// Notes whose save reached the item but whose vault or key is gone since: a file whose vault went keeps what
// it has and the user is told; a key the vault no longer holds leaves the file. A note of a save that never
// reached the item and never wrote its file changes nothing.
TEST_F(InterruptedSave, ANoteNamingAVaultOrKeyThatIsGoneIsSettledSensibly) {
    auto store = std::make_shared<FileStateStore>(statePath);
    Uuid shopID;
    {
        auto first = open(store);
        shopID = first->upsertVault("shop", (dir / "shop").string(), std::string(".env")).id;
        first->setVariable(shopID, "A", "1", "project");
    }
    dir.write("shop/.env", "A=1\nGONE=x\n");
    dir.write("orphan/.env", "O=1\n");
    const Uuid landedEvent = FileStateStore(statePath).loadState().auditEvents.back().id;
    const auto noted = [&](const Uuid& vaultID, const std::string& folder, std::vector<std::string> keys) {
        return SaveNote::File{vaultID,
                              (dir / folder).string(),
                              ".env",
                              std::move(keys),
                              {},
                              true,
                              std::nullopt,
                              sha256Hex("A=1\n"),
                              sha256Hex("A=2\n"),
                              {}};
    };
    SaveNotes notes;
    notes.notes.push_back(
        {landedEvent, {noted(shopID, "shop", {"A", "GONE"}), noted(Uuid::random(), "orphan", {"O"})}});
    notes.notes.push_back({Uuid::random(), {noted(shopID, "shop", {"A"})}});
    store->saveMetadata({}, notes);

    auto service = open(store);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=1\n");
    EXPECT_EQ(readFile(dir / "orphan" / ".env"), "O=1\n");
    EXPECT_EQ(service->takeNotice(),
              "A save that did not finish had changed " + (dir / "orphan" / ".env").string() +
                  ", whose vault no longer exists; the file was left as it is. The system keyring saved the "
                  "change after all; the dotenv file was brought up to date");
    EXPECT_TRUE(store->loadSaveNotes().empty());
    EXPECT_EQ(service->snapshot()->vaults.at(0).variables.size(), 1u) << "nothing stored was lost";
}

// What a settlement leaves is written under a new store generation, so that another process reads it before
// its next change instead of writing the settled note back. A notes file that cannot be read at all does not
// keep the service from starting.
TEST_F(InterruptedSave, ASettlementTakesANewStoreGenerationAndADamagedNotesFileIsSaid) {
    auto store = std::make_shared<FileStateStore>(statePath);
    seedInterruptedSave(*open(store), dir.path());
    ASSERT_EQ(runKilledAt(
                  3, [&] { return std::make_shared<FileStateStore>(statePath); },
                  interruptedChanges(dir.path()).at(0), nullptr),
              ChildEnd::killed);
    ASSERT_FALSE(store->loadSaveNotes().empty());
    const auto generation = [&] { return readFile(*store->lockPath()); };
    const std::string before = generation();
    auto service = open(store);
    EXPECT_NE(generation(), before);
    EXPECT_TRUE(store->loadSaveNotes().empty());

    dir.write("data/state.json.notes", "");
    VaultService restarted(store, std::make_shared<NoopAuthenticator>());
    const auto notice = restarted.takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->starts_with("The notes file " + (dir / "data" / "state.json.notes").string()))
        << *notice;
}

// A hand-edited note that points a vault's save at a file outside its project, with a kept text and the
// fingerprints that would let it be put back there: the next unlock changes nothing, keeps the note as it
// is and names the metadata file that holds it.
TEST_F(InterruptedSave, AHandEditedNotePointingOutsideItsProjectChangesNothingAndIsSaid) {
    const auto metadataPath = dir / "data" / "vault-metadata.json";
    const auto keychain = std::make_shared<InMemoryKeychain>();
    const auto store = [&] {
        return std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state", metadataPath);
    };
    Uuid shopID;
    {
        auto first = open(store());
        shopID = first->upsertVault("shop", (dir / "shop").string(), std::string(".env")).id;
        first->setVariable(shopID, "A", "secret-1", "project");
    }
    const auto victim = dir.write("elsewhere/.env", "MINE=1\n");
    const std::string kept = Uuid::random().toString() + ".kept";
    dir.write("data/unfinished-saves/" + kept, "STOLEN=1\n");
    const SaveNote::File file{shopID,
                              (dir / "elsewhere").string(),
                              ".env",
                              {"A"},
                              {},
                              true,
                              kept,
                              sha256Hex("STOLEN=1\n"),
                              sha256Hex("MINE=1\n"),
                              {}};
    auto document = nlohmann::json::parse(readFile(metadataPath));
    document["saveNotes"] = nlohmann::json::parse(
        SaveNoteJson::encode(SaveNotes{{{Uuid::random(), {file}}}, {}, {}}, JsonLayout::compact));
    files::writeAtomically(metadataPath, document.dump());
    const nlohmann::json noted = document["saveNotes"];

    auto service = open(store());
    EXPECT_EQ(readFile(victim), "MINE=1\n");
    EXPECT_EQ(service->takeNotice(),
              "A note of a save that did not finish, in " + metadataPath.string() + ", names the file " +
                  victim.string() +
                  ", which its vault does not track; it was kept as it is, and nothing "
                  "it names was changed");
    EXPECT_EQ(nlohmann::json::parse(readFile(metadataPath))["saveNotes"], noted);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=secret-1\n");
}

namespace {

// A note as the previous release wrote it for a save of A into shop/.env: keys and a backup beside the file,
// no fingerprint.
nlohmann::json previousReleaseNote(const Uuid& eventID, const Uuid& vaultID, const std::string& shop,
                                   const std::vector<std::string>& keys,
                                   const std::optional<std::string>& backup) {
    nlohmann::json file = {{"vaultID", vaultID.toString()},
                           {"folder", shop},
                           {"name", ".env"},
                           {"upsertingKeys", keys},
                           {"removingKeys", nlohmann::json::array()},
                           {"createdFolders", nlohmann::json::array()}};
    if (backup) {
        file["existed"] = "true";
        file["backup"] = *backup;
    }
    return {{"format", "1"}, {"eventID", eventID.toString()}, {"files", nlohmann::json::array({file})}};
}

} // namespace

// A note left by a crash of the previous release has no fingerprint: whether or not the save reached the
// item, only its keys' lines follow what the item holds (A=1 here), a key the item lacks takes its lines from
// the backup, and every other line stays. Its backup beside the file goes when it holds nothing but the old
// text; one that holds more, or that is a link, stays. A file the save made stays, and so do its other lines.
// The note's folder may be written as the vault named it, with a trailing slash.
TEST_F(InterruptedSave, ANoteOfThePreviousReleaseSetsItsKeysToTheItemAndDropsItsBackup) {
    const std::string backup = ".env.quorvel-backup-0A1B2C3D";
    const std::string setBack = " were set back to what the system keyring holds";
    struct Case {
        std::string name;
        bool landed;
        std::string before;
        std::optional<std::string> backupText; // nullopt: no backup (the save made the file)
        bool backupIsLink;
        std::vector<std::string> keys;
        std::string after;
        std::string told; // after the path, for a save that did not reach the item
        bool backupStays;
        bool trailingSlash;
    };
    const std::string earlier =
        " was changed by a save of an earlier version of Quorvel that did not finish; ";
    const std::string rest = ", and every other line was left as it is";
    const std::vector<Case> cases = {
        {"written, not reached",
         false,
         "A=2\nMINE=x\n",
         "A=1\nMINE=x\n",
         false,
         {"A"},
         "A=1\nMINE=x\n",
         earlier + "only its lines of A" + setBack + rest,
         false,
         false},
        {"written, folder with a trailing slash",
         false,
         "A=2\nMINE=x\n",
         "A=1\nMINE=x\n",
         false,
         {"A"},
         "A=1\nMINE=x\n",
         earlier + "only its lines of A" + setBack + rest,
         false,
         true},
        {"a key the item lacks comes from the backup",
         false,
         "A=2\nNODE_ENV=production\nNEW=1\n",
         "A=1\nNODE_ENV=development\n",
         false,
         {"A", "NODE_ENV", "NEW"},
         "A=1\nNODE_ENV=development\n",
         earlier + "only its lines of A" + setBack +
             ", its lines of NODE_ENV were set back to what the file held before that save, its lines of NEW "
             "were removed" +
             rest,
         false,
         false},
        {"edited since, not reached",
         false,
         "# mine\nA=2\nMINE=y\n",
         "A=1\nMINE=y\n",
         false,
         {"A"},
         "# mine\nA=1\nMINE=y\n",
         earlier + "only its lines of A" + setBack + rest,
         false,
         false},
        {"backup edited by the user",
         false,
         "A=2\nMINE=x\n",
         "A=1\nMINE=x\nNOTE=mine\n",
         false,
         {"A"},
         "A=1\nMINE=x\n",
         earlier + "only its lines of A" + setBack + rest,
         true,
         false},
        {"reached", true, "A=0\nMINE=x\n", "A=9\nMINE=x\n", false, {"A"}, "A=1\nMINE=x\n", "", false, false},
        {"a link at the backup's name",
         false,
         "A=2\n",
         "",
         true,
         {"A"},
         "A=1\n",
         earlier + "only its lines of A" + setBack + rest,
         true,
         false},
        {"made by the save, not reached",
         false,
         "NEW=v\nMINE=x\n",
         std::nullopt,
         false,
         {"NEW"},
         "MINE=x\n",
         earlier + "only its lines of NEW were removed" + rest,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = dir / c.name;
        const auto shop = root / "shop";
        const auto stateFile = root / "data" / "state.json";
        auto store = std::make_shared<FileStateStore>(stateFile);
        Uuid shopID;
        {
            auto first = open(store);
            shopID =
                first->upsertVault("shop", shop.string() + (c.trailingSlash ? "/" : ""), std::string(".env"))
                    .id;
            first->setVariable(shopID, "A", "1", "project");
        }
        const Uuid event = c.landed ? store->loadState().auditEvents.back().id : Uuid::random();
        files::writeAtomically(shop / ".env", c.before);
        const auto elsewhere = dir.write(c.name + "-elsewhere", "OLD=1\n");
        if (c.backupIsLink)
            std::filesystem::create_symlink(elsewhere, shop / backup);
        else if (c.backupText)
            dir.write(std::filesystem::relative(shop / backup, dir.path()), *c.backupText);
        const auto note =
            previousReleaseNote(event, shopID, c.trailingSlash ? shop.string() + "/" : shop.string(), c.keys,
                                c.backupText ? std::optional(backup) : std::nullopt);
        files::writeAtomically(root / "data" / "state.json.notes", nlohmann::json::array({note}).dump());

        auto service = open(store);
        EXPECT_EQ(readFile(shop / ".env"), c.after);
        std::string told = c.landed ? "The system keyring saved the change after all; the dotenv file was "
                                      "brought up to date"
                                    : (shop / ".env").string() + c.told;
        if (c.backupStays && !c.backupIsLink)
            told += ". The old text that an earlier version of Quorvel kept for a save of " +
                    (shop / ".env").string() + " in " + (shop / backup).string() +
                    " holds lines the file does not; it was kept, for you to remove once nothing in it is "
                    "needed";
        EXPECT_EQ(service->takeNotice(), told);
        EXPECT_TRUE(store->loadSaveNotes().empty());
        EXPECT_EQ(files::entryKind(shop / backup), c.backupIsLink  ? files::EntryKind::symlink
                                                   : c.backupStays ? files::EntryKind::regularFile
                                                                   : files::EntryKind::missing);
        if (c.backupStays && !c.backupIsLink) {
            EXPECT_EQ(readFile(shop / backup), c.backupText.value_or(""));
        }
        EXPECT_EQ(readFile(elsewhere), "OLD=1\n");
    }
}

// A note of the previous release whose backup is not the name that release gave it is never acted upon:
// the file named as the backup stays, the tracked file keeps what it holds, and the note is kept as written.
TEST_F(InterruptedSave, ANoteOfThePreviousReleaseWithAStrangeBackupIsKeptAndChangesNothing) {
    auto store = std::make_shared<FileStateStore>(statePath);
    const auto shop = dir / "shop";
    Uuid shopID;
    {
        auto first = open(store);
        shopID = first->upsertVault("shop", shop.string(), std::string(".env")).id;
        first->setVariable(shopID, "A", "1", "project");
    }
    dir.write("x", "OUTSIDE=1\n");
    dir.write("shop/other.txt", "OTHER=1\n");
    dir.write("shop/.env.quorvel-backup-0a1b2c3d", "LOWER=1\n");
    const auto notesPath = dir / "data" / "state.json.notes";
    for (const std::string backup : {"../x", "other.txt", ".env.quorvel-backup-0a1b2c3d",
                                     ".env.quorvel-backup-0A1B2C3", "other.txt.quorvel-backup-0A1B2C3D"}) {
        SCOPED_TRACE(backup);
        files::writeAtomically(shop / ".env", "A=2\n");
        const nlohmann::json notes = nlohmann::json::array(
            {previousReleaseNote(Uuid::random(), shopID, shop.string(), {"A"}, backup)});
        files::writeAtomically(notesPath, notes.dump());

        auto service = open(store);
        EXPECT_EQ(
            service->takeNotice(),
            "A note of a save that did not finish, in " + notesPath.string() +
                ", names a backup of the old text that Quorvel does not write; it was kept as it is, and "
                "nothing it names was changed");
        EXPECT_EQ(readFile(shop / ".env"), "A=2\n");
        EXPECT_EQ(nlohmann::json::parse(readFile(notesPath)), notes);
    }
    EXPECT_EQ(readFile(dir / "x"), "OUTSIDE=1\n");
    EXPECT_EQ(readFile(shop / "other.txt"), "OTHER=1\n");
    EXPECT_EQ(readFile(shop / ".env.quorvel-backup-0a1b2c3d"), "LOWER=1\n");
}
