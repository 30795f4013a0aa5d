#include "support/InterruptedSave.hpp"

#include "ServiceFixture.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/storage/FileStateStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/FileSystem.hpp"
#include "support/InMemoryKeychain.hpp"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// One change of the vaults, made by a service that is killed at some write of its save.
struct Change {
    const char* name;
    std::function<void(VaultService&, const AppState&)> run;
};

const EnvVault& vaultNamed(const AppState& state, const std::string& name) {
    for (const auto& vault : state.vaults)
        if (vault.name == name)
            return vault;
    throw std::runtime_error("no vault " + name);
}

Uuid variableID(const EnvVault& vault, const std::string& key) {
    for (const auto& variable : vault.variables)
        if (variable.key == key)
            return variable.id;
    throw std::runtime_error("no variable " + key);
}

std::vector<Change> changes(const TemporaryDirectory& dir) {
    return {
        {"set in an existing file",
         [](VaultService& s, const AppState& state) {
             s.setVariable(vaultNamed(state, "shop").id, "A", "2", "project");
         }},
        {"delete",
         [](VaultService& s, const AppState& state) {
             const EnvVault& shop = vaultNamed(state, "shop");
             s.deleteVariable(shop.id, variableID(shop, "B"));
         }},
        {"set into a file and folders the save makes",
         [](VaultService& s, const AppState& state) {
             s.setVariable(vaultNamed(state, "fresh").id, "N", "1", "project");
         }},
        {"scan import over an existing file and a new project",
         [&dir](VaultService& s, const AppState&) {
             s.importDetectedDotenvFiles(
                 {DetectedDotenvFile(".env", (dir / "shop" / ".env").string(), (dir / "shop").string(),
                                     {makeVariable("A", "3"), makeVariable("C", "c")}),
                  DetectedDotenvFile(".env", (dir / "found" / ".env").string(), (dir / "found").string(),
                                     {makeVariable("X", "2")})},
                 std::nullopt);
         }},
    };
}

} // namespace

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

    void setUp() {
        std::filesystem::remove_all(dir / "shop");
        std::filesystem::remove_all(dir / "found");
        std::filesystem::remove_all(dir / "new");
        std::filesystem::remove_all(dir / "data");
        dir.write("shop/.env", "# keep me\nA=1\nB=b\n");
        dir.write("found/.env", "X=1\n");
        auto service = open(std::make_shared<FileStateStore>(statePath));
        const EnvVault shop = service->upsertVault("shop", (dir / "shop").string(), std::string(".env"));
        service->importVariables({makeVariable("A", "1"), makeVariable("B", "b")}, shop.id);
        service->upsertVault("fresh", (dir / "new" / "deep").string(), std::string(".env"));
    }
};

TEST_F(InterruptedSave, AKillAtAnyWriteOfASaveIsSettledAtTheNextStart) {
    for (const auto& change : changes(dir)) {
        bool finished = false;
        int steps = 0;
        for (int step = 1; !finished; ++step) {
            SCOPED_TRACE(std::string(change.name) + ", killed after write " + std::to_string(step));
            ASSERT_LT(step, 20);
            setUp();
            const AppState before = FileStateStore(statePath).loadState();
            std::string report;
            const ChildEnd end = runInChild(
                [&](std::string&) {
                    KillSwitch kill(step);
                    auto service = open(
                        std::make_shared<KillingStore>(std::make_shared<FileStateStore>(statePath), kill),
                        std::make_shared<KillingFileAccess>(kill));
                    kill.arm();
                    change.run(*service, *service->snapshot());
                },
                &report);
            ASSERT_NE(end, ChildEnd::failed) << report;
            finished = end == ChildEnd::finished;
            steps = step;

            auto service = open(std::make_shared<FileStateStore>(statePath));
            const AppState item = FileStateStore(statePath).loadState();
            EXPECT_EQ(trackedFileDisagreements(item), "");
            EXPECT_EQ(item.vaults, service->snapshot()->vaults);
            EXPECT_TRUE(FileStateStore(statePath).loadSaveNotes().empty());
            EXPECT_FALSE(std::filesystem::exists(statePath.string() + ".notes"));
            const bool landed = item.vaults != before.vaults;
            if (!landed) {
                EXPECT_EQ(readFile(dir / "shop" / ".env"), "# keep me\nA=1\nB=b\n");
                EXPECT_EQ(readFile(dir / "found" / ".env"), "X=1\n");
                EXPECT_FALSE(std::filesystem::exists(dir / "new")) << "the folders the save made are gone";
            }
            EXPECT_EQ(readFile(dir / "shop" / ".env").rfind("# keep me\n", 0), 0u);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
                EXPECT_EQ(entry.path().filename().string().find(".quorvel-"), std::string::npos)
                    << entry.path() << " was left behind";
            // The settlement is said once: what a later operation does has nothing to settle.
            service->takeNotice();
            service->setVariable(vaultNamed(item, "shop").id, "LATER", "1", "project");
            EXPECT_EQ(service->takeNotice(), std::nullopt);
        }
        // The note, each file, its old file's removal, the item, the metadata; and one run that finished.
        EXPECT_GE(steps, 5) << change.name;
    }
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
                              false,
                              (dir / folder).string(),
                              ".env",
                              std::move(keys),
                              {},
                              true,
                              std::string(".env.quorvel-backup-gone1234"),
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
