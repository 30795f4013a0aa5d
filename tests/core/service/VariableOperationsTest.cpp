/*
 * Exercises the service's variable operations (set, update, delete, and the dotenv, list and scan
 * imports) through ServiceFixture. Each test calls unlocked(), usually adds a vault with addVault,
 * drives the service, and then reads the outcome back four ways: state() for memory, store->item
 * for what was saved, readFile for the tracked .env file, and prompt->prompts() for the approval
 * requests. Refusal tests snapshot all four views before the failing calls and compare them
 * afterwards, so any partial write shows up. The scan tests treat many detected files as one
 * upload that lands whole or not at all.
 */
#include "ServiceFixture.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/Sha256.hpp"

using namespace quorvel;
using namespace quorvel::testing;

namespace {
// A value the service refuses as a redacted placeholder, whether alone or after other text; the
// tests only pass it in and never inspect its bytes.
const std::string bullets = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
} // namespace

using VariableOperations = ServiceFixture;

TEST_F(VariableOperations, SetWritesTheVariableItsRecordItsUseAndAnEvent) {
    unlocked();
    const EnvVault vault = addVault("shop");
    // The value has leading and trailing spaces; the checks below show it is stored, fingerprinted
    // and written untrimmed.
    service->setVariable(vault.id, "API_TOKEN", "  spaced value ", "local");
    const AppState s = *store->item;
    const EnvVariable v = s.vaults[0].variables.at(0);
    EXPECT_EQ(v.value, "  spaced value ");
    EXPECT_EQ(v.scope, "local");
    ASSERT_EQ(s.secrets.size(), 1u);
    // The secret record shares the variable's id, which later tests use to prove a record is gone.
    EXPECT_EQ(s.secrets[0].id, v.id);
    EXPECT_EQ(s.secrets[0].source, "manual");
    // The fingerprint is the SHA-256 hex of the exact value, so trimming anywhere would change it.
    EXPECT_EQ(s.secrets[0].valueFingerprint, sha256Hex("  spaced value "));
    ASSERT_EQ(s.projectSecretUses.size(), 1u);
    EXPECT_EQ(s.projectSecretUses[0].projectPath, vault.projectPath);
    // The use is filed under the vault's tracked file name, .env for a vault made by addVault.
    EXPECT_EQ(s.projectSecretUses[0].dotenvFileName, ".env");
    EXPECT_EQ(s.projectSecretUses[0].secretID, v.id);
    const AuditEvent event = s.auditEvents.back();
    EXPECT_EQ(event.type, AuditEvent::EventType::secretUpdated);
    EXPECT_EQ(event.summary, "Stored API_TOKEN in shop");
    // The whole details map is compared, so an extra or missing key fails the test just as a wrong
    // value does.
    EXPECT_EQ(event.details, (std::map<std::string, std::string>{{"vaultID", vault.id.toString()},
                                                                 {"vaultName", "shop"},
                                                                 {"projectPath", vault.projectPath},
                                                                 {"keys", "API_TOKEN"},
                                                                 {"keyCount", "1"},
                                                                 {"source", "manual"}}));
    // The unlock made the first prompt; the last one belongs to this write.
    EXPECT_EQ(prompt->prompts().back().reason, "Store API_TOKEN in the system keyring.");
    // The padded value is written quoted, while plain values in later tests are written bare.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "API_TOKEN=\"  spaced value \"\n");
}

TEST_F(VariableOperations, SetReplacesTheKeyInPlaceWithANewId) {
    unlocked();
    const EnvVault vault = addVault("shop");
    service->setVariable(vault.id, "A", "1", "project");
    service->setVariable(vault.id, "B", "2", "project");
    const Uuid oldID = variable(vault.id, "A")->id;
    // Setting a key that already exists replaces that variable instead of adding a second one.
    service->setVariable(vault.id, "A", "3", "project");
    const auto variables = state().vaults[0].variables;
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].key, "A");
    EXPECT_EQ(variables[0].value, "3");
    // The replacement gets a fresh id, and the loop below checks that no secret record keeps the
    // old one.
    EXPECT_NE(variables[0].id, oldID);
    for (const auto& record : store->item->secrets)
        EXPECT_NE(record.id, oldID);
    // A keeps its first position in the file; the expected text, blank line included, is what
    // these three sets produce.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=3\n\nB=2\n");
}

// Every case must fail with its exact message, yet each still counts one prompt, and together they
// must leave memory, the saved item and the file untouched.
TEST_F(VariableOperations, RefusalsChangeNothingAndComeAfterThePrompt) {
    unlocked();
    const EnvVault vault = addVault("shop");
    service->setVariable(vault.id, "A", "1", "project");
    service->setVariable(vault.id, "B", "2", "project");
    const Uuid a = variable(vault.id, "A")->id;
    // A random id that matches no vault or variable, used for the not-found cases.
    const Uuid missing = Uuid::random();
    const std::string padded(DotenvKeyValidator::emptyOrPaddedMessage);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { service->setVariable(vault.id, " A", "1", "project"); }, padded},
        {[&] { service->setVariable(vault.id, "1A", "1", "project"); },
         std::string(DotenvKeyValidator::badCharactersMessage)},
        {[&] { service->setVariable(vault.id, "A", "x" + bullets, "project"); },
         "A looks like a redacted placeholder. Paste the unmasked secret value instead."},
        {[&] { service->setVariable(missing, "A", "1", "project"); }, "Vault not found."},
        {[&] { service->updateVariable(vault.id, missing, "NEW", "1", "project"); },
         "Variable not found: NEW."},
        {[&] { service->updateVariable(vault.id, a, "B", "1", "project"); },
         "A variable named B already exists in this vault."},
        {[&] { service->deleteVariable(vault.id, missing); },
         "Variable not found: " + missing.toString() + "."},
        {[&] { service->importDotenv("OK=1\nBAD KEY=2", vault.id, "project"); },
         std::string(DotenvKeyValidator::badCharactersMessage)},
        {[&] {
             // The first entry is valid, so a pass shows that one bad entry refuses the whole list
             // and OK is not stored.
             service->importVariables({makeVariable("OK", "1"), makeVariable("T", bullets)}, vault.id);
         },
         "T looks like a redacted placeholder. Paste the unmasked secret value instead."},
        {[&] { service->importDotenv("A=\xFF", vault.id, "project"); },
         "The imported text is not valid UTF-8 text."},
        {[&] { service->setVariable(vault.id, "A", "secret\xFF", "project"); },
         "The value of A is not valid UTF-8 text."},
        {[&] { service->setVariable(vault.id, "A", "1", "caf\xE9"); },
         "The scope of A is not valid UTF-8 text."},
        {[&] { service->updateVariable(vault.id, a, "A", "1", "caf\xE9"); },
         "The scope of A is not valid UTF-8 text."},
        {[&] { service->importDotenv("A=1", vault.id, "caf\xE9"); }, "The scope is not valid UTF-8 text."},
        {[&] { service->importVariables({makeVariable("OK", "1", "caf\xE9")}, vault.id); },
         "The scope of OK is not valid UTF-8 text."},
    };
    // Snapshots of memory, the saved item, the file and the prompt count, taken after setup so
    // only the refused calls are measured.
    const AppState before = state();
    const AppState storedBefore = *store->item;
    const std::string fileBefore = readFile(dir / "shop" / ".env");
    const std::size_t promptsBefore = prompt->prompts().size();
    for (const auto& [operation, message] : cases)
        EXPECT_TRUE(throwsError<QuorvelError>(operation, message));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(*store->item, storedBefore);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), fileBefore);
    // Exactly one prompt per case: each operation asks for approval before it validates, so even a
    // refused call prompts.
    EXPECT_EQ(prompt->prompts().size(), promptsBefore + cases.size());
}

TEST_F(VariableOperations, UpdateKeepingTheKeyRewritesInPlace) {
    unlocked();
    const EnvVault vault = addVault("shop");
    service->setVariable(vault.id, "A", "1", "project");
    service->setVariable(vault.id, "B", "2", "project");
    const EnvVariable before = *variable(vault.id, "A");
    const ProjectSecretUse useBefore = state().projectSecretUses[0];
    // Creation time is captured, then the fixture clock moves five minutes so updated timestamps
    // can be told apart from created ones.
    const Date created = now;
    now += std::chrono::minutes(5);
    // The key stays A, so this is an in-place update: the id is kept and only the value, scope and
    // times change.
    service->updateVariable(vault.id, before.id, "A", "changed", "local");
    const AppState s = state();
    EXPECT_EQ(s.vaults[0].variables[0].id, before.id);
    EXPECT_EQ(s.vaults[0].variables[0].value, "changed");
    EXPECT_EQ(s.vaults[0].variables[0].scope, "local");
    EXPECT_EQ(s.secrets[0].id, before.id);
    EXPECT_EQ(s.secrets[0].value, "changed");
    // importedAt stays at creation time while lastSeenAt moves to the update time.
    EXPECT_EQ(useBefore.importedAt, created);
    EXPECT_EQ(s.projectSecretUses[0].importedAt, created);
    EXPECT_EQ(s.projectSecretUses[0].lastSeenAt, now);
    EXPECT_EQ(s.vaults[0].variables[0].updatedAt, now);
    EXPECT_EQ(s.secrets[0].updatedAt, now);
    EXPECT_EQ(s.vaults[0].updatedAt, now);
    EXPECT_EQ(s.auditEvents.back().summary, "Updated A in shop");
    EXPECT_EQ(prompt->prompts().back().reason, "Update A in the system keyring.");
}

TEST_F(VariableOperations, RenamingAKeyMovesItsUses) {
    unlocked();
    const EnvVault vault = addVault("shop");
    service->setVariable(vault.id, "A", "1", "project");
    // A second use of A under another file of the same project.
    service->importDetectedDotenvFiles(
        {DetectedDotenvFile(".env.local", (dir / "shop" / ".env.local").string(), vault.projectPath,
                            {makeVariable("A", "local"), makeVariable("X", "x")})},
        std::nullopt);
    // The scan import changed the vault's tracked file; this upsert sets it back to .env before
    // the rename.
    service->upsertVault("shop", vault.projectPath, std::string(".env"));
    std::set<std::string> namesOfA;
    for (const auto& use : state().projectSecretUses)
        if (use.key == "A")
            namesOfA.insert(use.dotenvFileName);
    // Precondition: A is used under both .env and .env.local.
    ASSERT_EQ(namesOfA, (std::set<std::string>{".env", ".env.local"}));
    const Uuid id = variable(vault.id, "A")->id;
    // Renames A to B by updating with the same id and a new key.
    service->updateVariable(vault.id, id, "B", "1", "project");
    for (const auto& use : state().projectSecretUses)
        EXPECT_NE(use.key, "A") << use.dotenvFileName;
    const auto& uses = state().projectSecretUses;
    // No use of A survives and exactly one use of B remains, so the two uses of A do not both
    // carry over to B.
    EXPECT_EQ(std::count_if(uses.begin(), uses.end(), [](const ProjectSecretUse& u) { return u.key == "B"; }),
              1);
    // The saved item holds the same uses as memory.
    EXPECT_EQ(store->item->projectSecretUses, uses);
}

TEST_F(VariableOperations, DeleteRemovesTheLineAndTheRecord) {
    unlocked();
    const EnvVault vault = addVault("shop");
    // The file holds a comment line plus the lines that the import below records.
    dir.write("shop/.env", "# keep\nA=1\nB=2\n");
    service->importDotenv("A=1\nB=2", vault.id, "project");
    const Uuid a = variable(vault.id, "A")->id;
    service->deleteVariable(vault.id, a);
    // Only A's line goes; the comment and B's line stay in place.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "# keep\nB=2\n");
    const AppState s = *store->item;
    EXPECT_EQ(s.vaults[0].variables.size(), 1u);
    for (const auto& record : s.secrets)
        EXPECT_NE(record.id, a);
    EXPECT_EQ(s.auditEvents.back().type, AuditEvent::EventType::secretDeleted);
    EXPECT_EQ(s.auditEvents.back().summary, "Removed A from shop");
    // Unlike set and scan events, a delete event carries no source detail.
    EXPECT_EQ(s.auditEvents.back().details.count("source"), 0u);
    EXPECT_EQ(prompt->prompts().back().reason,
              "Remove an environment variable from the system keyring and its tracked .env file.");

    // A key that is not in the file leaves it as it was.
    dir.write("shop/.env", "# only a comment\n");
    // B has no line in the rewritten file, so deleting it must leave the file byte for byte.
    service->deleteVariable(vault.id, variable(vault.id, "B")->id);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "# only a comment\n");
}

TEST_F(VariableOperations, AListWithARepeatedKeyKeepsTheLaterOne) {
    unlocked();
    const EnvVault vault = addVault("shop");
    const EnvVariable first = makeVariable("K", "first");
    const EnvVariable later = makeVariable("K", "later");
    // K appears twice, with Z between, so the test can show which K survives and where it sits.
    service->importVariables({first, makeVariable("Z", "z"), later}, vault.id);
    const AppState s = *store->item;
    ASSERT_EQ(s.vaults[0].variables.size(), 2u);
    // The later entry's id and value win, while K keeps the slot of its first appearance.
    EXPECT_EQ(s.vaults[0].variables[0].id, later.id);
    EXPECT_EQ(s.vaults[0].variables[0].value, "later");
    for (const auto& record : s.secrets)
        EXPECT_NE(record.id, first.id);
    EXPECT_EQ(s.projectSecretUses[0].secretID, later.id);
    const AuditEvent event = s.auditEvents.back();
    EXPECT_EQ(event.type, AuditEvent::EventType::importSecrets);
    // The summary and keyCount count all three entries given, but keys lists only the distinct
    // keys in order of first appearance.
    EXPECT_EQ(event.summary, "Imported 3 variables into shop");
    EXPECT_EQ(event.details.at("keys"), "K, Z");
    EXPECT_EQ(event.details.at("keyCount"), "3");
    EXPECT_EQ(event.details.count("source"), 0u);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "K=later\nZ=z\n");
    EXPECT_EQ(prompt->prompts().back().reason, "Import environment variables into the system keyring.");
}

TEST_F(VariableOperations, ImportingTextWithoutAssignmentsStillRecordsAnEvent) {
    unlocked();
    const EnvVault vault = addVault("shop");
    // The file ends in CRLF so the check below can show it is not rewritten or normalised.
    dir.write("shop/.env", "# nothing\r\n");
    now += std::chrono::seconds(30);
    // Text made only of a comment and blank lines holds no assignments.
    service->importDotenv("# just a comment\n\n", vault.id, "project");
    // Even with nothing imported, the vault's updatedAt moves to the advanced clock.
    EXPECT_EQ(state().vaults[0].updatedAt, now);
    const AuditEvent event = state().auditEvents.back();
    EXPECT_EQ(event.summary, "Imported 0 variables into shop");
    EXPECT_EQ(event.details.at("keys"), "");
    EXPECT_EQ(event.details.at("keyCount"), "0");
    // The file is unchanged, CRLF included.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "# nothing\r\n");
}

TEST_F(VariableOperations, ScanImportMakesOneVaultPerProjectFolder) {
    unlocked();
    const std::string project = (dir / "shop").string();
    dir.write("shop/.env", "A=old\n");
    dir.write("shop/.env.local", "L=1\n");
    const std::vector<DetectedDotenvFile> detected = {
        DetectedDotenvFile(".env", project + "/.env", project,
                           {makeVariable("A", "new"), makeVariable("S", "x")}),
        DetectedDotenvFile(".env.local", project + "/.env.local", project,
                           {makeVariable("L", "2", "local"), makeVariable("S", "y", "local")}),
    };
    // The fallback name goes unused because the project folder has its own name.
    service->importDetectedDotenvFiles(detected, std::string("Fallback"));
    const AppState s = *store->item;
    ASSERT_EQ(s.vaults.size(), 1u);
    EXPECT_EQ(s.vaults[0].name, "shop");
    // The vault ends up tracking the last detected file of its project.
    EXPECT_EQ(s.vaults[0].dotenvFileName, ".env.local");
    // S is in both files, and the value from the later file wins.
    EXPECT_EQ(variable(s.vaults[0].id, "S")->value, "y");
    // The values are the files' own: neither file is written.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=old\n");
    EXPECT_EQ(readFile(dir / "shop" / ".env.local"), "L=1\n");
    // The fake file access counts writes, and zero means the scan never wrote any file.
    EXPECT_EQ(files->writeCount, 0);
    std::set<std::string> fileNames;
    for (const auto& use : s.projectSecretUses)
        fileNames.insert(use.dotenvFileName);
    EXPECT_EQ(fileNames, (std::set<std::string>{".env", ".env.local"}));
    const auto& events = s.auditEvents;
    // One import event per file, in detection order, and then a single scan event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, AuditEvent::EventType::importSecrets);
    EXPECT_EQ(events[0].details.at("source"), project + "/.env");
    EXPECT_EQ(events[1].type, AuditEvent::EventType::importSecrets);
    EXPECT_EQ(events[2].type, AuditEvent::EventType::scan);
    EXPECT_EQ(events[2].summary, "Imported scan results from 2 dotenv files");
    // keyCount is 4 because it counts every entry across both files, S twice.
    EXPECT_EQ(events[2].details, (std::map<std::string, std::string>{{"fileCount", "2"}, {"keyCount", "4"}}));
    EXPECT_EQ(prompt->prompts().size(), 2u); // the unlock and one for the whole scan
}

TEST_F(VariableOperations, ScanImportNamesVaultsAfterTheirFolder) {
    unlocked();
    // Each row is a project path, a fallback name and the expected vault name. The folder name
    // beats the fallback and a trailing slash is ignored; "/" has no folder name, so the trimmed
    // fallback is used, and a blank fallback gives the default name.
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
        {(dir / "api").string(), std::string("Fallback"), "api"},
        {(dir / "web").string() + "/", std::nullopt, "web"},
        {"/", std::string("  Root  "), "Root"},
        {"/", std::string(" "), "Imported Project"},
    };
    for (const auto& [projectPath, fallback, expected] : cases) {
        // A file with no variables still makes a vault, which is all this test needs.
        const DetectedDotenvFile file(".env", projectPath + "/.env", projectPath, {});
        service->importDetectedDotenvFiles({file}, fallback);
        const auto vaults = store->item->vaults;
        const auto it = std::find_if(vaults.begin(), vaults.end(),
                                     [&](const EnvVault& v) { return v.projectPath == projectPath; });
        ASSERT_NE(it, vaults.end()) << projectPath;
        EXPECT_EQ(it->name, expected) << projectPath;
    }
}

TEST_F(VariableOperations, AnEmptyScanImportRecordsOnlyTheScan) {
    unlocked();
    service->importDetectedDotenvFiles({}, std::nullopt);
    ASSERT_EQ(state().auditEvents.size(), 1u);
    EXPECT_EQ(state().auditEvents[0].summary, "Imported scan results from 0 dotenv files");
    EXPECT_EQ(state().auditEvents[0].details.at("fileCount"), "0");
    EXPECT_TRUE(state().vaults.empty());
}

// An upload refused for a key that breaks the rule says which file and which key, never a value, and
// nothing of it lands, also of the files before that one.
TEST_F(VariableOperations, AScanImportRefusedForAKeyNamesTheFileAndTheKey) {
    unlocked();
    const std::string web = (dir / "web").string();
    const std::string shop = (dir / "shop").string();
    // Both keys contain dots, which the key rule refuses.
    for (const std::string key : {"OPTION.A", "POSTGRESQL.BASE.USER"}) {
        const std::vector<DetectedDotenvFile> found = {
            {".env", web + "/.env", web, {makeVariable("OK", "fine")}},
            {".env", shop + "/.env", shop, {makeVariable("A", "1"), makeVariable(key, "s3cret-value")}},
        };
        const AppState before = state();
        const std::string message =
            thrownMessage<QuorvelError>([&] { service->importDetectedDotenvFiles(found, std::nullopt); });
        EXPECT_EQ(message, shop + "/.env: the key " + key + " cannot be stored. " +
                               std::string(DotenvKeyValidator::badCharactersMessage) +
                               " Nothing was uploaded.");
        // The secret value must never show up in the error message.
        EXPECT_EQ(message.find("s3cret"), std::string::npos);
        EXPECT_EQ(state(), before);
        // The web file comes first and is valid, yet its folder is never made: the key is checked
        // before anything lands.
        EXPECT_FALSE(std::filesystem::exists(web));
    }
}

// A scan import saves every file's changes or none: a refused value or a failed save leaves the state, the
// metadata and every found file as they were, and no vault or folder behind.
TEST_F(VariableOperations, AScanImportIsAllOrNothing) {
    // Each case sets one way for the scan to fail: arm installs a failure hook, secondValue is B's
    // value, and error is the expected message prefix.
    struct Case {
        std::string name;
        std::function<void(VariableOperations&)> arm;
        std::string secondValue;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a refused value", [](auto&) {}, bullets,
         "B looks like a redacted placeholder. Paste the unmasked secret value instead."},
        {"the save fails", [](auto& t) { t.store->failSaveMetadata = [] { return true; }; }, "2",
         "The metadata file could not be written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        // A fresh store and file access for each case, so a failure hook armed by one case cannot
        // leak into the next.
        store = std::make_shared<MemoryStateStore>();
        files = std::make_shared<FailingFileAccess>();
        unlocked();
        // A vault with a variable that already exists, so the rollback has earlier state to keep.
        const EnvVault kept = service->upsertVault("kept", (folder / "kept").string(), std::nullopt);
        service->setVariable(kept.id, "K", "k", "project");
        const std::string one = (folder / "one").string();
        const std::string two = (folder / "two").string();
        // Existing files whose exact bytes, comment and CRLF included, must survive a failed scan.
        folder.write("one/.env", "# one\nA=old\n");
        folder.write("two/.env", "B=old\r\n");
        const AppState before = state();
        const AppState itemBefore = *store->item;
        const AppState metadataBefore = *store->metadata;
        // Armed only after the snapshots, so the setup saves above still succeed.
        c.arm(*this);
        // Folders three and three/inner do not exist yet; the scan would make them, and the
        // rollback must take both away.
        const std::vector<DetectedDotenvFile> detected = {
            DetectedDotenvFile(".env", one + "/.env", one, {makeVariable("A", "1")}),
            DetectedDotenvFile(".env", two + "/.env", two, {makeVariable("B", c.secondValue)}),
            DetectedDotenvFile(".env", (folder / "three" / ".env").string(), (folder / "three").string(),
                               {makeVariable("C", "3")}),
            // Its folder is made inside the one made for the file before it.
            DetectedDotenvFile(".env", (folder / "three" / "inner" / ".env").string(),
                               (folder / "three" / "inner").string(), {makeVariable("D", "4")}),
        };
        std::string error = "(no error)";
        try {
            service->importDetectedDotenvFiles(detected, std::nullopt);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // starts_with, because the failure message may carry more text after the expected part.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_EQ(state(), before);
        EXPECT_EQ(*store->item, itemBefore);
        EXPECT_EQ(*store->metadata, metadataBefore);
        EXPECT_EQ(readFile(folder / "one" / ".env"), "# one\nA=old\n");
        EXPECT_EQ(readFile(folder / "two" / ".env"), "B=old\r\n");
        // The missing three folder also proves that inner, made inside it, is gone.
        EXPECT_FALSE(std::filesystem::exists(folder / "three"));
    }
}

// Names on disk are bytes: a found file whose name is not UTF-8 never enters the state.
TEST_F(VariableOperations, AScanImportRefusesNamesThatAreNotUtf8) {
    unlocked();
    const std::string good = (dir / "good").string();
    // A folder name that the service rejects as not valid UTF-8 text.
    const std::string latin1 = (dir / "caf\xE9").string();
    const std::vector<std::pair<DetectedDotenvFile, std::string>> cases = {
        {DetectedDotenvFile(".env", latin1 + "/.env", std::nullopt, {makeVariable("A", "1")}),
         "The path of a found dotenv file is not valid UTF-8 text."},
        {DetectedDotenvFile(".env", good + "/.env", latin1, {makeVariable("A", "1")}),
         "The project path of a found dotenv file is not valid UTF-8 text."},
        {DetectedDotenvFile(".env.\xE9", good + "/.env.x", good, {makeVariable("A", "1")}),
         "The name of a found dotenv file is not valid UTF-8 text."},
    };
    // Each case puts the bad text in one field: the file path, the project path or the file name.
    for (const auto& [file, message] : cases)
        EXPECT_TRUE(throwsError<QuorvelError>(
            [&] { service->importDetectedDotenvFiles({file}, std::nullopt); }, message));
    // With no files at all, the fallback project name is still checked.
    EXPECT_TRUE(
        throwsError<QuorvelError>([&] { service->importDetectedDotenvFiles({}, std::string("caf\xE9")); },
                                  "The project name is not valid UTF-8 text."));
    EXPECT_TRUE(state().vaults.empty());
    // Refusal comes before any folder is made for the otherwise valid path.
    EXPECT_FALSE(std::filesystem::exists(dir / "good"));

    // Every later save still works.
    service->importDetectedDotenvFiles(
        {DetectedDotenvFile(".env", good + "/.env", std::nullopt, {makeVariable("A", "1")})}, std::nullopt);
    // After the refusals, a valid scan import still saves, so they left nothing behind that blocks
    // later saves.
    EXPECT_EQ(store->item->vaults.size(), 1u);
}
