/*
 * Exercises vault operations: upserting by path, renaming, deleting, and creating a project folder
 * with its dotenv file, all against the fixture's memory store and file fakes. The tests check
 * that approval is asked before any validation, what lands on disk (the folder and an empty file
 * with mode 0600), that a failed create removes only what it made, and that a failed keyring save
 * rolls memory back and forces a reload. Failure hooks such as failSaveState and failWrite are set
 * on the fakes before a call and cleared before the next attempt.
 */
#include "ServiceFixture.hpp"
#include "core/support/FileSystem.hpp"
#include "support/ScopedEnvironment.hpp"

#include <algorithm>
#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::testing;

using VaultOperations = ServiceFixture;

TEST_F(VaultOperations, UpsertFindsTheVaultByItsExactPath) {
    unlocked();
    const EnvVault first = service->upsertVault("Shop", "/home/dev/shop", std::string(".env"));
    service->setVariable(first.id, "A", "1", "project");

    // Same path, so the same vault is found: the name changes, and std::nullopt keeps the tracked
    // .env.
    const EnvVault renamed = service->upsertVault("Shop 2", "/home/dev/shop", std::nullopt);
    EXPECT_EQ(renamed.id, first.id);
    EXPECT_EQ(renamed.name, "Shop 2");
    EXPECT_EQ(renamed.dotenvFileName, ".env");
    EXPECT_EQ(renamed.variables.size(), 1u);
    // Passing a file name replaces the tracked one.
    EXPECT_EQ(service->upsertVault("Shop", "/home/dev/shop", std::string(".env.local")).dotenvFileName,
              ".env.local");

    // No path normalisation: these are other projects.
    service->upsertVault("slash", "/home/dev/shop/", std::nullopt);
    service->upsertVault("tilde", "~/shop", std::nullopt);
    EXPECT_EQ(state().vaults.size(), 3u);
    // The first vault keeps its place at the front.
    EXPECT_EQ(state().vaults[0].id, first.id);
}

TEST_F(VaultOperations, EveryOperationPromptsForWritingBeforeItChecks) {
    unlocked();
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { service->renameVault(Uuid::random(), "x"); }, "Vault not found."},
        {[&] { service->renameVault(Uuid::random(), " \n "); }, "Vault name is required."},
        {[&] { service->deleteVault(Uuid::random()); }, "Vault not found."},
        {[&] { service->createProjectVault("  ", dir.path().string()); }, "Project name is required."},
    };
    for (const auto& [operation, message] : cases)
        EXPECT_TRUE(throwsError<QuorvelError>(operation, message));
    const auto prompts = prompt->prompts();
    // Five prompts: the unlock plus one for each case, so every operation prompts even though each
    // then fails its check. Indexes 1 to 4 follow the cases in order.
    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[1].reason, "Rename a Quorvel vault.");
    EXPECT_EQ(prompts[3].reason, "Delete a Quorvel vault and its stored variables.");
    EXPECT_EQ(prompts[4].reason, "Create a project and Quorvel vault.");
    // Creating a project asks for the write-secrets capability.
    EXPECT_EQ(prompts[4].subject, ApprovalSubject(ApprovalCapability::writeSecrets));
}

TEST_F(VaultOperations, CreateProjectMakesTheFolderAndAnEmptyPrivateDotenv) {
    unlocked();
    // Both the name and the parent folder are trimmed before use.
    const EnvVault vault = service->createProjectVault("  shop  ", dir.path().string() + "  ");
    EXPECT_EQ(vault.name, "shop");
    EXPECT_EQ(vault.projectPath, (dir / "shop").string());
    EXPECT_EQ(vault.dotenvFileName, ".env");
    const auto dotenv = dir / "shop" / ".env";
    EXPECT_EQ(std::filesystem::file_size(dotenv), 0u);
    struct stat info {};
    ::stat(dotenv.c_str(), &info);
    // Masking with 0777 keeps only the permission bits, which must be owner read and write only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(VaultOperations, CreateProjectRefusesWhatIsAlreadyThereAndNamesThatLeaveTheParent) {
    unlocked();
    // A plain file at the target path is still refused as an existing folder.
    dir.write("taken", "a file, not a folder");
    EXPECT_TRUE(throwsError<QuorvelError>([&] { service->createProjectVault("taken", dir.path().string()); },
                                          "A folder already exists at " + (dir / "taken").string() + "."));
    // The last name is three bytes with an embedded NUL, and it gets the same refusal as the
    // path-like names.
    for (const std::string& name :
         std::vector<std::string>{".", "..", "a/b", "../escape", "/abs", std::string("a\0b", 3)})
        EXPECT_TRUE(
            throwsError<QuorvelError>([&] { service->createProjectVault(name, (dir / "parent").string()); },
                                      "A project name cannot be \".\" or \"..\" or contain \"/\"."))
            << name;
    // The parent folder is not made before the name is refused, and "../escape" never reaches a
    // sibling folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "parent"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
    EXPECT_TRUE(state().vaults.empty());
}

// A project that cannot be saved (no keyring collection, a full disk, a folder that cannot be written) leaves
// nothing it made behind, so that the same name can be tried again; what was there before, or was put into
// the new folder meanwhile, stays.
TEST_F(VaultOperations, ACreateThatFailsRemovesWhatItMade) {
    // Each case names a parent below dir, a hook that makes the save fail, a hook that changes the
    // disk while the save runs, and the paths expected to remain.
    struct Case {
        const char* name;
        std::string parent; // below dir
        std::function<void(VaultOperations&)> fail;
        std::function<void(VaultOperations&)> meanwhile;
        std::vector<std::string> left; // below dir, besides what was there before
    };
    const auto keyringFails = [](VaultOperations& t) { t.store->failSaveState = [] { return true; }; };
    const auto writeFails = [](VaultOperations& t) { t.files->failWrite = [] { return true; }; };
    const std::vector<Case> cases = {
        {"the keyring fails", "code", keyringFails, [](auto&) {}, {}},
        {"the keyring fails, parents made", "code/new/deeper", keyringFails, [](auto&) {}, {}},
        {"the file cannot be written", "code/new", writeFails, [](auto&) {}, {}},
        {"something was put into the folder meanwhile",
         "code",
         keyringFails,
         [](VaultOperations& t) {
             // This hook replaces the one set by fail: it adds a file to the new folder mid-save
             // and then fails, so cleanup must keep both that file and its folder.
             t.store->failSaveState = [&t] {
                 t.dir.write("code/shop/notes.txt", "mine\n");
                 return true;
             };
         },
         {"code/shop", "code/shop/notes.txt"}},
        {"the file was written to meanwhile",
         "code",
         keyringFails,
         [](VaultOperations& t) {
             // Overwrites the new .env mid-save; since its content is no longer what the create
             // made, that file and its folder must stay.
             t.store->failSaveState = [&t] {
                 t.dir.write("code/shop/.env", "MINE=1\n");
                 return true;
             };
         },
         {"code/shop", "code/shop/.env"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a code folder holding only keep, which must come through every
        // case untouched.
        std::filesystem::remove_all(dir / "code");
        dir.write("code/keep", "before\n");
        unlocked();
        c.fail(*this);
        c.meanwhile(*this);
        EXPECT_ANY_THROW(service->createProjectVault("shop", (dir / c.parent).string()));
        std::vector<std::string> left;
        // Collects everything under code except keep, relative to dir and sorted, to compare with
        // the expected leftovers.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "code"))
            if (entry.path() != dir / "code" / "keep")
                left.push_back(entry.path().lexically_relative(dir.path()).string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(readFile(dir / "code" / "keep"), "before\n");

        // Where nothing was left, the same create is retried with both hooks off, and it must
        // succeed with an empty .env.
        if (!c.left.empty())
            continue;
        store->failSaveState = [] { return false; };
        files->failWrite = [] { return false; };
        EXPECT_EQ(service->createProjectVault("shop", (dir / c.parent).string()).name, "shop");
        EXPECT_EQ(readFile(dir / c.parent / "shop" / ".env"), "");
    }
}

TEST_F(VaultOperations, CreateProjectExpandsTheHomeFolderAndReusesAVaultOfThatPath) {
    unlocked();
    // HOME points at dir for this test only, so "~/code" expands to a path inside it.
    const ScopedEnvironment home("HOME", dir.path().string());
    const EnvVault old = service->upsertVault("old name", (dir / "code" / "shop").string(), std::nullopt);
    service->setVariable(old.id, "A", "1", "project");
    const EnvVault made = service->createProjectVault("shop", "~/code");
    // The vault found at that path is reused: same id and variables, the new name, and its tracked
    // file set to .env.
    EXPECT_EQ(made.id, old.id);
    EXPECT_EQ(made.name, "shop");
    EXPECT_EQ(made.dotenvFileName, ".env");
    EXPECT_EQ(made.variables.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "code" / "shop" / ".env"));
    EXPECT_EQ(state().vaults.size(), 1u);
}

TEST_F(VaultOperations, RenameTouchesNothingOnDisk) {
    unlocked();
    const EnvVault vault = service->createProjectVault("shop", dir.path().string());
    // The returned name is trimmed; the folder path and files stay as they were.
    EXPECT_EQ(service->renameVault(vault.id, "  Shop Front ").name, "Shop Front");
    EXPECT_EQ(state().vaults[0].projectPath, (dir / "shop").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "shop" / ".env"));
    EXPECT_EQ(store->item->vaults[0].name, "Shop Front");
}

TEST_F(VaultOperations, DeleteRemovesVariablesRecordsAndUsesButNotFiles) {
    unlocked();
    const EnvVault shop = addVault("shop");
    const EnvVault blog = addVault("blog");
    service->setVariable(shop.id, "TOKEN", "shop-secret", "project");
    service->setVariable(blog.id, "TOKEN", "blog-secret", "project");
    // Uses of the project under a second file name go too.
    service->importDetectedDotenvFiles({DetectedDotenvFile(".env.local", shop.projectPath + "/.env.local",
                                                           shop.projectPath, {makeVariable("LOCAL", "l")})},
                                       std::nullopt);
    // Three uses: TOKEN in each vault plus LOCAL under shop's .env.local.
    ASSERT_EQ(state().projectSecretUses.size(), 3u);
    const std::size_t eventsBefore = state().auditEvents.size();

    service->deleteVault(shop.id);
    const AppState saved = *store->item;
    ASSERT_EQ(saved.vaults.size(), 1u);
    EXPECT_EQ(saved.vaults[0].id, blog.id);
    ASSERT_EQ(saved.secrets.size(), 1u);
    EXPECT_EQ(saved.secrets[0].value, "blog-secret");
    for (const auto& use : saved.projectSecretUses)
        EXPECT_NE(use.projectPath, shop.projectPath);
    // Deleting a vault adds no audit event.
    EXPECT_EQ(saved.auditEvents.size(), eventsBefore);
    // The project's .env is left on disk with its last written content.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "TOKEN=shop-secret\n");
}

// A failed save has an outcome that is not known: memory goes back, and the item is read again before the
// next change, so that change is built on whatever the item then holds.
TEST_F(VaultOperations, AFailedSaveRollsBackAndTheNextChangeReadsTheItemFirst) {
    unlocked();
    const EnvVault vault = addVault("shop", false);
    const EnvVault other = addVault("blog", false);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"rename", [&] { service->renameVault(vault.id, "new"); }},
        {"upsert", [&] { service->upsertVault("x", "/x", std::nullopt); }},
        {"delete", [&] { service->deleteVault(other.id); }},
        {"create", [&] { service->createProjectVault("made", dir.path().string()); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const AppState before = state();
        const int saves = store->saveStateCount;
        store->failSaveState = [] { return true; };
        // The operation fails on its keyring save with the store's error text.
        EXPECT_TRUE(throwsError<QuorvelError>(operation, "Keychain error: The item could not be written."));
        EXPECT_EQ(state(), before);
        // Exactly one save was attempted, and memory went back to its snapshot.
        EXPECT_EQ(store->saveStateCount, saves + 1);
        // After the failed save the service no longer counts its secret state as loaded.
        EXPECT_FALSE(service->hasLoadedSecretState());
        store->failSaveState = [] { return false; };
        const int loads = store->loadStateCount;
        // The next unlock reads the item from the store again, which is one more load.
        service->unlock("Unlock", ApprovalCapability::readSecrets);
        EXPECT_EQ(store->loadStateCount, loads + 1);
    }
    // The saved item still holds only the two original vaults, with shop unrenamed, so none of the
    // four operations landed.
    EXPECT_EQ(store->item->vaults.size(), 2u);
    EXPECT_EQ(store->item->vaults[0].name, "shop");
}

TEST_F(VaultOperations, CreateProjectMakesARelativeParentAbsoluteFirst) {
    unlocked();
    const auto cwd = std::filesystem::current_path();
    // The working folder moves to dir so that "code" is relative to it; it is restored before the
    // checks.
    std::filesystem::current_path(dir.path());
    const EnvVault vault = service->createProjectVault("shop", "code");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(vault.projectPath, (dir / "code" / "shop").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "code" / "shop" / ".env"));
}

// Text that is not UTF-8 could never be saved: it is refused at the door and nothing changes.
TEST_F(VaultOperations, TextThatIsNotUtf8IsRefusedBeforeAnythingChanges) {
    unlocked();
    const EnvVault vault = addVault("shop");
    const std::string bad = "caf\xE9";
    // A one-byte string holding only NUL, placed inside paths below.
    const std::string nul(1, '\0');
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { service->upsertVault(bad, "/p", std::nullopt); }, "The vault name is not valid UTF-8 text."},
        {[&] { service->upsertVault("p", "/" + bad, std::nullopt); },
         "The project path is not valid UTF-8 text."},
        {[&] { service->upsertVault("p", "/p", ".env." + bad); },
         "The tracked file name is not valid UTF-8 text."},
        {[&] { service->renameVault(vault.id, bad); }, "The vault name is not valid UTF-8 text."},
        {[&] { service->createProjectVault(bad, dir.path().string()); },
         "The project name is not valid UTF-8 text."},
        {[&] { service->createProjectVault("p", (dir / bad).string()); },
         "The parent folder is not valid UTF-8 text."},
        // A path would end at a NUL, and the folder or file land at the shorter path.
        {[&] { service->upsertVault("p", (dir / "cut").string() + nul + "rest", std::nullopt); },
         "The project path contains a NUL character."},
        {[&] { service->upsertVault("p", "/p", ".env" + nul + "x"); },
         "The tracked file name contains a NUL character."},
        {[&] { service->createProjectVault("p", (dir / "cut").string() + nul + "rest"); },
         "The parent folder contains a NUL character."},
        // "~" brings in a home folder that is not UTF-8: nothing is made there.
        {[&] {
             // HOME points at a folder whose name is not valid UTF-8, so "~" expands to text that
             // is refused.
             const ScopedEnvironment home("HOME", (dir / bad).string());
             service->createProjectVault("p", "~");
         },
         "The project path is not valid UTF-8 text."},
    };
    // The folder is created so the "~" case has a real directory; staying empty proves nothing was
    // made inside it.
    std::filesystem::create_directory(dir / bad);
    const AppState before = state();
    const AppState storedBefore = *store->item;
    for (const auto& [operation, message] : cases)
        EXPECT_TRUE(throwsError<QuorvelError>(operation, message));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(*store->item, storedBefore);
    EXPECT_TRUE(std::filesystem::is_empty(dir / bad));
    // No folder or file was made at the path cut short by the NUL.
    EXPECT_FALSE(std::filesystem::exists(dir / "cut"));
    // A later vault can still be added after all the refusals.
    addVault("next");
}
