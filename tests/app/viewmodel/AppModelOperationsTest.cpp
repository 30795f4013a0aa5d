#include "app/AppTestSupport.hpp"
#include "app/logic/UploadChoices.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/QuorvelError.hpp"
#include "support/ScopedEnvironment.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

EnvVariable pasted(std::string key, std::string value) {
    return {Uuid::random(), std::move(key), std::move(value), "project", currentDate()};
}

class Operations : public AppModelFixture {
public:
    Seeded ids;
    void SetUp() override {
        ids = seed();
        unlocked();
        model->setSelectedVaultID(ids.alpha);
        model->setSelectedVariableID(ids.alphaFirst);
    }

    // The upload a new user makes: scan the folder, keep every variable ticked, upload. Returns what the
    // scan found.
    std::vector<DetectedDotenvFile> scanAndUploadEverything(const std::string& name) {
        const std::string folder = (dir / name).string();
        model->startApprovedDotenvScan(folder);
        EXPECT_TRUE(spinUntil(
            [&] { return std::holds_alternative<scanstate::Completed>(model->dotenvScanState()); }));
        const auto files = std::get<scanstate::Completed>(model->dotenvScanState()).files;
        std::set<std::string> everyChoice;
        for (const auto& choice : makeChoices(files))
            everyChoice.insert(choice.id);
        await(model->uploadDetectedDotenvFiles(name, folder, selectedDetectedFiles(files, everyChoice)));
        return files;
    }

    // The keys and values of the vault with that name, in order.
    std::vector<std::pair<std::string, std::string>> storedIn(const std::string& name) {
        std::vector<std::pair<std::string, std::string>> stored;
        for (const auto& vault : model->state().vaults)
            if (vault.name == name)
                for (const auto& variable : vault.variables)
                    stored.emplace_back(variable.key, variable.value);
        return stored;
    }
};

TEST_F(Operations, InputMessagesComeBeforeTheBusyFlagAndAskNothing) {
    struct Case {
        const char* name;
        std::function<QFuture<void>(AppModel&)> start;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"create, blank name", [](AppModel& m) { return m.createNewProject(" \n\t", "/somewhere"); },
         "Project name is required."},
        {"create, blank folder", [](AppModel& m) { return m.createNewProject("web", "  "); },
         "Parent folder is required."},
        {"upload, blank name", [](AppModel& m) { return m.uploadDetectedDotenvFiles("", "/p", {}); },
         "Project name is required."},
        {"upload, blank path", [](AppModel& m) { return m.uploadDetectedDotenvFiles("web", "\u2003", {}); },
         "Project path is required."},
        {"paste, nothing", [](AppModel& m) { return m.importPastedDotenv({}).then([](bool) {}); },
         "Paste at least one valid environment variable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->dismissError();
        const auto prompts = prompt->prompts().size();
        const std::string status = model->status();
        SignalLog log(*model);
        await(c.start(*model));
        EXPECT_EQ(model->errorMessage(), c.message);
        EXPECT_EQ(log.names, std::vector<std::string>{"errorMessage"});
        EXPECT_EQ(model->status(), status);
        EXPECT_EQ(prompt->prompts().size(), prompts);
    }
    EXPECT_FALSE(await(model->importPastedDotenv({})));
}

TEST_F(Operations, GuardsEndSilentlyWithoutAVaultOrAService) {
    AppModelHarness empty;
    empty.unlocked();
    AppModel& m = *empty.model;
    SignalLog log(m);
    EXPECT_FALSE(await(m.setVariable("A", "1", "project")));
    EXPECT_FALSE(await(m.importPastedDotenv({pasted("A", "1")})));
    await(m.updateSelectedVariable("A", "1", "project"));
    await(m.deleteVariable(Uuid::random(), "A"));
    await(m.importDotenv(empty.dir / "missing.env"));
    await(m.exportDotenv(std::nullopt));
    EXPECT_TRUE(log.names.empty());

    AppModelHarness unloaded;
    unloaded.make();
    SignalLog nothing(*unloaded.model);
    await(unloaded.model->createNewProject("web", "/tmp"));
    await(unloaded.model->renameVault(Uuid::random(), "x"));
    await(unloaded.model->deleteVault(Uuid::random(), "x"));
    EXPECT_TRUE(nothing.names.empty());

    // Updating needs a selected variable.
    model->setSelectedVariableID(std::nullopt);
    SignalLog none(*model);
    await(model->updateSelectedVariable("API_KEY", "new", "project"));
    EXPECT_TRUE(none.names.empty());
}

TEST_F(Operations, CreateSelectsTheNewVaultAndNamesIt) {
    await(model->createNewProject("  web  ", " " + dir.path().string() + " "));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    ASSERT_TRUE(model->selectedVaultID());
    const EnvVault* created = vault(*model->selectedVaultID());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "web");
    EXPECT_EQ(model->selectedVariableID(), std::nullopt);
    EXPECT_EQ(model->status(), "Created web with .env");
    EXPECT_FALSE(model->isWorking());
}

TEST_F(Operations, UploadWithoutFilesExpandsTheTildeAndSelectsTheUploadedVault) {
    ScopedEnvironment home("HOME", (dir / "home").string());
    std::filesystem::create_directories(dir / "home" / "proj");
    await(model->uploadDetectedDotenvFiles(" proj ", " ~/proj ", {}));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(model->status(), "Uploaded proj");
    const auto uploaded = std::find_if(model->state().vaults.begin(), model->state().vaults.end(),
                                       [](const EnvVault& v) { return v.name == "proj"; });
    ASSERT_NE(uploaded, model->state().vaults.end());
    EXPECT_EQ(uploaded->projectPath, (dir / "home" / "proj").string());
    EXPECT_EQ(model->selectedVaultID(), uploaded->id);
    EXPECT_EQ(model->selectedVariableID(), std::nullopt);
}

TEST_F(Operations, UploadOfFilesCountsEveryVariableWithoutSingularForms) {
    const std::string project = (dir / "gamma").string();
    std::vector<DetectedDotenvFile> files = {
        {".env", project + "/.env", project, {pasted("A", "1"), pasted("B", "2"), pasted("C", "3")}},
        {".env.local", project + "/.env.local", project, {pasted("D", "4"), pasted("E", "5")}},
    };
    await(model->uploadDetectedDotenvFiles("gamma", "ignored", files));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(model->status(), "Imported 5 variables from 2 files into 1 vaults");
    // The vault that received the files is selected with its first variable, not the first of the list.
    ASSERT_TRUE(model->selectedVaultID());
    const EnvVault* gamma = vault(*model->selectedVaultID());
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->projectPath, project);
    EXPECT_NE(gamma->id, model->state().vaults.front().id);
    ASSERT_FALSE(gamma->variables.empty());
    EXPECT_EQ(model->selectedVariableID(), gamma->variables.front().id);
}

// The upload a new user makes: scan the folder, keep every variable ticked, upload. The file keeps every
// byte; the vault holds every one-line variable and nothing of the key that spans several lines.
TEST_F(Operations, UploadingAScannedProjectLeavesItsFileAsItIs) {
    const std::string text = "JWT_PRIVATE_KEY=\"-----BEGIN PRIVATE KEY-----\n"
                             "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\n"
                             "-----END PRIVATE KEY-----\"\n"
                             "export LOG_LEVEL=debug\n"
                             "SENTRY_DSN=https://abc@o0.ingest.example/1   # inline note\n"
                             "DB_SSL='false'\n"
                             "CACHE_TTL = 300\n";
    const auto path = dir.write("shop/.env", text);
    const auto files = scanAndUploadEverything("shop");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].multiLineValues, (std::vector<MultiLineValue>{{"JWT_PRIVATE_KEY", 1, 3}}));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(model->status(),
              "Imported 4 variables from 1 files into 1 vaults. " + path.string() +
                  ", line 1: JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store.");
    const auto shop = std::find_if(model->state().vaults.begin(), model->state().vaults.end(),
                                   [](const EnvVault& v) { return v.name == "shop"; });
    ASSERT_NE(shop, model->state().vaults.end());
    EXPECT_EQ(storedIn("shop"), (std::vector<std::pair<std::string, std::string>>{
                                    {"LOG_LEVEL", "debug"},
                                    {"SENTRY_DSN", "https://abc@o0.ingest.example/1   # inline note"},
                                    {"DB_SSL", "false"},
                                    {"CACHE_TTL", "300"}}));
    EXPECT_EQ(storedText().find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(storedText().find("MIIEv"), std::string::npos);

    // Importing the same file into its vault changes nothing either, and says what it left out.
    model->setSelectedVaultID(shop->id);
    await(model->importDotenv(path));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(model->status(), "Line 1: JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store.");
}

// A key on two lines, with a reference to its first value between them: the upload stores what the key
// holds (its last line) and leaves every line, so the reference still reads the first value.
TEST_F(Operations, UploadingAFileWithARepeatedKeyLeavesItsFileAsItIs) {
    const std::string text = "MULTI1=foo\nMULTI2=${MULTI1}\nMULTI1=bar\n";
    const auto path = dir.write("multi/.env", text);
    scanAndUploadEverything("multi");
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(storedIn("multi"),
              (std::vector<std::pair<std::string, std::string>>{{"MULTI1", "bar"}, {"MULTI2", "${MULTI1}"}}));
}

// A monorepo: each file goes into the vault of its own folder, no file is written, and the status counts
// the vaults.
TEST_F(Operations, UploadingAMonorepoKeepsEachFilesValuesInItsOwnFoldersVault) {
    dir.write("mono/.git/HEAD", "ref: main\n");
    const auto root = dir.write("mono/.env", "DATABASE_URL=postgres://root-db\n");
    const auto api = dir.write("mono/api/.env", "DATABASE_URL=postgres://api-db\nAPI_ONLY=a1\n");
    scanAndUploadEverything("mono");
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(readFile(root), "DATABASE_URL=postgres://root-db\n");
    EXPECT_EQ(readFile(api), "DATABASE_URL=postgres://api-db\nAPI_ONLY=a1\n");
    EXPECT_EQ(model->status(), "Imported 3 variables from 2 files into 2 vaults");
    EXPECT_EQ(storedIn("mono"),
              (std::vector<std::pair<std::string, std::string>>{{"DATABASE_URL", "postgres://root-db"}}));
    EXPECT_EQ(storedIn("mono/api"), (std::vector<std::pair<std::string, std::string>>{
                                        {"DATABASE_URL", "postgres://api-db"}, {"API_ONLY", "a1"}}));
    ASSERT_TRUE(model->selectedVaultID());
    EXPECT_EQ(vault(*model->selectedVaultID())->projectPath, (dir / "mono").string());
}

// An escaped quote does not end a value over several lines: only the key after it is stored, and the
// status names the one that is not.
TEST_F(Operations, UploadingAValueWithAnEscapedQuoteStoresOnlyWhatFollowsIt) {
    const std::string text = "A='one\nit\\'s here\nB=2'\nC=3\n";
    const auto path = dir.write("quoted/.env", text);
    scanAndUploadEverything("quoted");
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(storedIn("quoted"), (std::vector<std::pair<std::string, std::string>>{{"C", "3"}}));
    EXPECT_EQ(model->status(), "Imported 1 variables from 1 files into 1 vaults. " + path.string() +
                                   ", line 1: A spans several lines, which Quorvel cannot store.");
}

// A key the rule refuses stops the upload with a sentence that names the file and the key, never a value.
TEST_F(Operations, AnUploadRefusedForAKeyNamesTheFileAndTheKey) {
    const auto path = dir.write("dotted/.env", "OPTION.A=s3cret\nPLAIN=1\n");
    const auto vaultsBefore = model->state().vaults;
    scanAndUploadEverything("dotted");
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(*model->errorMessage(), path.string() + ": the key OPTION.A cannot be stored. " +
                                          std::string(DotenvKeyValidator::badCharactersMessage) +
                                          " Nothing was uploaded.");
    EXPECT_EQ(model->state().vaults, vaultsBefore);
    EXPECT_EQ(readFile(path), "OPTION.A=s3cret\nPLAIN=1\n");
}

TEST_F(Operations, RenameSelectsThatVaultAndKeepsTheVariable) {
    await(model->renameVault(ids.beta, "gamma"));
    EXPECT_EQ(model->status(), "Renamed vault to gamma");
    EXPECT_EQ(model->selectedVaultID(), ids.beta);
    EXPECT_EQ(model->selectedVariableID(), ids.alphaFirst);
    EXPECT_EQ(vault(ids.beta)->name, "gamma");
}

TEST_F(Operations, DeleteMovesTheSelectionOnlyWhenTheSelectedVaultGoes) {
    await(model->deleteVault(ids.beta, "beta"));
    EXPECT_EQ(model->status(), "Deleted beta from Quorvel");
    EXPECT_EQ(model->selectedVaultID(), ids.alpha);
    EXPECT_EQ(model->selectedVariableID(), ids.alphaFirst);

    model->setSelectedVariableID(ids.alphaSecond);
    await(model->createNewProject("other", dir.path().string()));
    model->setSelectedVaultID(ids.alpha);
    await(model->deleteVault(ids.alpha, "alpha"));
    const EnvVault& remaining = model->state().vaults.front();
    EXPECT_EQ(model->selectedVaultID(), remaining.id);
    EXPECT_EQ(model->selectedVariableID(), std::nullopt);

    await(model->deleteVault(remaining.id, "other"));
    EXPECT_EQ(model->selectedVaultID(), std::nullopt);
    EXPECT_EQ(model->selectedVariableID(), std::nullopt);
    EXPECT_EQ(model->status(), "Deleted other from Quorvel");
}

TEST_F(Operations, SetSelectsTheVariableWithThatKeyInTheSameOrder) {
    SignalLog log(*model);
    EXPECT_TRUE(await(model->setVariable("NEW_KEY", "  spaced value  ", "project")));
    const EnvVariable* created = variableNamed(vault(ids.alpha), "NEW_KEY");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value, "  spaced value  ") << "values are passed on untrimmed";
    EXPECT_EQ(model->selectedVariableID(), created->id);
    EXPECT_EQ(model->selectedVaultID(), ids.alpha);
    EXPECT_EQ(model->status(), "Saved NEW_KEY");
    EXPECT_EQ(log.only({"isWorking", "state", "selectedVariableID", "status"}),
              (std::vector<std::string>{"isWorking", "state", "selectedVariableID", "status", "isWorking"}));
}

TEST_F(Operations, ARefusedChangeShowsItsSentenceStoresNothingAndNeverQuotesTheValue) {
    struct Case {
        const char* name;
        std::function<void(AppModelHarness&)> arrange;
        // Starts the change and waits for it; a setVariable() that stores nothing says so.
        std::function<void(AppModel&)> run;
    };
    const std::vector<Case> cases = {
        {"invalid key", [](AppModelHarness&) {},
         [](AppModel& m) { EXPECT_FALSE(await(m.setVariable("1 BAD KEY", "top-secret-value", "project"))); }},
        {"placeholder value", [](AppModelHarness&) {},
         [](AppModel& m) { EXPECT_FALSE(await(m.setVariable("MASKED", "top-secret-value•••", "project"))); }},
        {"cancelled prompt", [](AppModelHarness& f) { f.prompt->cancel(); },
         [](AppModel& m) { await(m.updateSelectedVariable("API_KEY", "top-secret-value", "project")); }},
        {"refused prompt",
         [](AppModelHarness& f) {
             f.prompt->refuseWith(
                 std::make_exception_ptr(QuorvelError::authenticationFailed("Authentication was rejected.")));
         },
         [](AppModel& m) { EXPECT_FALSE(await(m.setVariable("OTHER", "top-secret-value", "project"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->dismissError();
        prompt->approve();
        c.arrange(*this);
        const std::vector<EnvVault> stored = store->loadState().vaults;
        const std::string status = model->status();
        const auto selection = model->selectedVariableID();
        SignalLog log(*model);
        c.run(*model);
        ASSERT_TRUE(model->errorMessage());
        EXPECT_EQ(model->errorMessage()->find("top-secret-value"), std::string::npos)
            << *model->errorMessage();
        EXPECT_EQ(model->status(), status);
        EXPECT_EQ(model->selectedVariableID(), selection);
        EXPECT_FALSE(model->isWorking());
        EXPECT_EQ(log.only({"isWorking", "errorMessage"}),
                  (std::vector<std::string>{"isWorking", "isWorking", "errorMessage"}));
        EXPECT_EQ(store->loadState().vaults, stored) << "only the refusal's audit entry may be stored";
    }
    EXPECT_EQ(model->errorMessage(),
              QuorvelError::authenticationFailed("Authentication was rejected.").what());
}

TEST_F(Operations, PastedVariablesNameOneKeyOrTheCount) {
    EXPECT_TRUE(await(model->importPastedDotenv({pasted("ONLY", "1")})));
    EXPECT_EQ(model->status(), "Saved ONLY");
    EXPECT_EQ(model->selectedVariableID(), variableNamed(vault(ids.alpha), "ONLY")->id);

    // The first variable in vault order whose key was pasted, not the first pasted one.
    EXPECT_TRUE(
        await(model->importPastedDotenv({pasted("ZED", "z"), pasted("API_KEY", "new"), pasted("Q", "q")})));
    EXPECT_EQ(model->status(), "Saved 3 variables");
    const EnvVault* alpha = vault(ids.alpha);
    const auto firstPasted =
        std::find_if(alpha->variables.begin(), alpha->variables.end(), [](const EnvVariable& v) {
            return v.key == "API_KEY" || v.key == "ZED" || v.key == "Q";
        });
    EXPECT_EQ(model->selectedVariableID(), firstPasted->id);
    EXPECT_EQ(variableNamed(vault(ids.alpha), "API_KEY")->value, "new");

    prompt->cancel();
    EXPECT_FALSE(await(model->importPastedDotenv({pasted("X", "1")})));
}

TEST_F(Operations, UpdateKeepsTheSelectionAndDeleteSelectsTheFirstLeft) {
    model->setSelectedVariableID(ids.alphaSecond);
    await(model->updateSelectedVariable("DB_URL", "postgres://new", "local"));
    EXPECT_EQ(model->status(), "Updated DB_URL");
    EXPECT_EQ(model->selectedVariableID(), ids.alphaSecond);
    EXPECT_EQ(prompt->prompts().back().reason, "Update DB_URL in the system keyring.");
    EXPECT_EQ(variableNamed(vault(ids.alpha), "DB_URL")->value, "postgres://new");

    await(model->deleteVariable(ids.alphaFirst, "API_KEY"));
    EXPECT_EQ(model->status(), "Removed API_KEY");
    EXPECT_EQ(model->selectedVariableID(), ids.alphaSecond);

    model->setSelectedVaultID(ids.beta);
    await(model->deleteVariable(ids.betaFirst, "TOKEN"));
    EXPECT_EQ(model->selectedVariableID(), std::nullopt);
    EXPECT_EQ(model->status(), "Removed TOKEN");
}

TEST_F(Operations, ImportingAFileKeepsTheStatusAndRefusesAnythingButUtf8RegularFiles) {
    const auto good = dir.write("good.env", "\xEF\xBB\xBFIMPORTED=1\nOTHER=two\n");
    const std::string status = model->status();
    await(model->importDotenv(good));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(variableNamed(vault(ids.alpha), "IMPORTED")->value, "1");

    const auto bad = dir.write("bad.env", "KEY=\xFF\xFE\n");
    const auto fifo = dir / "pipe.env";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = dir / "link.env";
    std::filesystem::create_symlink(good, link);
    struct Case {
        std::filesystem::path file;
        std::string expected; // empty: any sentence that names the file
    };
    for (const Case& c : std::vector<Case>{{bad, "The file “bad.env” is not valid UTF-8 text."},
                                           {fifo, ""},
                                           {link, ""},
                                           {dir / "missing.env", ""}}) {
        SCOPED_TRACE(c.file.string());
        model->dismissError();
        const std::string stored = storedText();
        await(model->importDotenv(c.file));
        ASSERT_TRUE(model->errorMessage());
        if (c.expected.empty()) {
            EXPECT_NE(model->errorMessage()->find(c.file.filename().string()), std::string::npos)
                << *model->errorMessage();
        } else {
            EXPECT_EQ(*model->errorMessage(), c.expected);
        }
        EXPECT_FALSE(model->isWorking());
        EXPECT_EQ(storedText(), stored);
    }
}

TEST_F(Operations, ExportCopiesSensitivelyAndSkipsRedactedPlaceholders) {
    await(model->exportDotenv(std::nullopt));
    ASSERT_EQ(clipboard->copies.size(), 1u);
    EXPECT_TRUE(clipboard->copies.back().sensitive);
    EXPECT_NE(clipboard->copies.back().text.find("API_KEY=alpha-secret-1"), std::string::npos);
    EXPECT_NE(clipboard->copies.back().text.find("DB_URL=alpha-secret-2"), std::string::npos);
    EXPECT_EQ(model->status(), "Copied .env export to clipboard");
    EXPECT_EQ(prompt->prompts().back().reason, "Export environment variables from the system keyring.");

    await(model->exportDotenv(std::vector<std::string>{"DB_URL", "NOT_THERE"}));
    EXPECT_EQ(model->status(), "Copied 2 selected variables to clipboard");
    EXPECT_EQ(clipboard->copies.back().text.find("API_KEY"), std::string::npos);
}

TEST_F(Operations, ExportOfMaskedValuesNamesTheSkippedKeysOrRefusesWithoutAPrompt) {
    // A masked copy pasted in place of a value, as an older store may hold it.
    AppState state = store->loadState();
    for (auto& v : state.vaults)
        for (auto& variable : v.variables)
            if (variable.key == "DB_URL")
                variable.value = "•••";
    store->saveState(state);
    AppModelHarness f;
    f.store = store;
    f.unlocked();
    f.model->setSelectedVaultID(ids.alpha);

    await(f.model->exportDotenv(std::vector<std::string>{"DB_URL", "API_KEY"}));
    EXPECT_EQ(f.model->status(), "Copied 1 variables; skipped redacted placeholders: DB_URL");
    ASSERT_EQ(f.clipboard->copies.size(), 1u);
    EXPECT_EQ(f.clipboard->copies.back().text.find("DB_URL"), std::string::npos);

    const auto prompts = f.prompt->prompts().size();
    for (const auto& keys : std::vector<std::vector<std::string>>{{"DB_URL"}, {"NOT_THERE"}}) {
        f.model->dismissError();
        SignalLog log(*f.model);
        await(f.model->exportDotenv(keys));
        EXPECT_EQ(f.model->errorMessage(), "Selected variables only contain redacted placeholders. Paste the "
                                           "unmasked secret values before exporting.");
        EXPECT_EQ(log.only({"isWorking", "errorMessage"}),
                  (std::vector<std::string>{"isWorking", "isWorking", "errorMessage"}));
    }
    EXPECT_EQ(f.prompt->prompts().size(), prompts) << "nothing reached the service";
    EXPECT_EQ(f.clipboard->copies.size(), 1u);
}

TEST_F(Operations, DuplicateKeysAcrossVaultsBecomeHints) {
    EXPECT_TRUE(model->duplicateHints().empty());
    model->setSelectedVaultID(ids.beta);
    await(model->setVariable("API_KEY", "alpha-secret-1", "project"));
    ASSERT_EQ(model->duplicateHints().size(), 1u);
    EXPECT_EQ(model->duplicateHints().front().key, "API_KEY");
}

TEST_F(Operations, AWaitingPromptNeverHoldsUpAnotherCall) {
    prompt->holdPrompts("Store HELD in the system keyring.");
    auto held = model->setVariable("HELD", "1", "project");
    prompt->waitForPrompts(1);
    auto other = model->setVariable("FREE", "2", "project");
    EXPECT_TRUE(spinUntil([&] { return other.isFinished(); }, 10s))
        << "the second call waited behind the prompt";
    EXPECT_EQ(model->status(), "Saved FREE");
    // Busy while any operation runs: the first to finish leaves the flag to the one still waiting.
    EXPECT_TRUE(model->isWorking());
    EXPECT_FALSE(held.isFinished());
    prompt->release();
    await(held);
    EXPECT_EQ(model->status(), "Saved HELD");
    EXPECT_FALSE(model->isWorking());
    EXPECT_TRUE(variableNamed(vault(ids.alpha), "FREE") && variableNamed(vault(ids.alpha), "HELD"));
}

TEST_F(Operations, PlainAndLabelledCopiesWriteTheirStatus) {
    model->copyToClipboard("/projects/alpha", "project path");
    EXPECT_EQ(model->status(), "Copied project path to clipboard");
    model->copySensitiveToClipboard("alpha-secret-1", std::string("API_KEY"));
    EXPECT_EQ(model->status(), "Copied API_KEY to clipboard");
    model->copySensitiveToClipboard("alpha-secret-2", std::nullopt);
    EXPECT_EQ(model->status(), "Copied API_KEY to clipboard");
    EXPECT_EQ(clipboard->copies,
              (std::vector<RecordingClipboard::Copy>{
                  {"/projects/alpha", false}, {"alpha-secret-1", true}, {"alpha-secret-2", true}}));
}

} // namespace
} // namespace quorvel::testing
