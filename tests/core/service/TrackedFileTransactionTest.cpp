#include "ServiceFixture.hpp"

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}
} // namespace

using TrackedFileTransaction = ServiceFixture;

TEST_F(TrackedFileTransaction, AVaultWithoutATrackedFileTouchesNoFile) {
    unlocked();
    const EnvVault vault = addVault("shop", false);
    service->setVariable(vault.id, "A", "1", "project");
    EXPECT_EQ(files->writeCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "shop"));
    EXPECT_EQ(store->item->auditEvents.back().summary, "Stored A in shop");
}

TEST_F(TrackedFileTransaction, AMissingFileAndFolderAreCreated) {
    unlocked();
    const EnvVault vault = service->upsertVault("deep", (dir / "a" / "b").string(), std::string(".env"));
    service->setVariable(vault.id, "B", "2", "project");
    service->setVariable(vault.id, "A", "x y", "project");
    // Appending always starts a new line, so a text that ended with LF gets one empty line.
    EXPECT_EQ(readFile(dir / "a" / "b" / ".env"), "B=2\n\nA=\"x y\"\n");
    EXPECT_EQ(modeOf(dir / "a" / "b" / ".env"), 0600u);

    const EnvVault other = addVault("other");
    service->importVariables({}, other.id);
    EXPECT_EQ(readFile(dir / "other" / ".env"), "");
}

TEST_F(TrackedFileTransaction, AReplacedFileKeepsItsLinesAndItsMode) {
    unlocked();
    const EnvVault vault = addVault("shop");
    const auto path = dir.write("shop/.env", "# config\r\nA=old\r\n\nexport B=keep # note\n");
    ::chmod(path.c_str(), 0640);
    service->setVariable(vault.id, "A", "new", "project");
    EXPECT_EQ(readFile(path), "# config\r\nA=new\r\n\nexport B=keep # note\n");
    EXPECT_EQ(modeOf(path), 0640u);
}

// Every failing step leaves the state, the store and the file as they were.
TEST_F(TrackedFileTransaction, EveryFailureRollsBackStateAndFile) {
    struct Case {
        const char* name;
        std::function<void(TrackedFileTransaction&)> arm;
        std::string expectedError;
    };
    const std::vector<Case> cases = {
        {"save fails", [](auto& t) { t.store->failSaveState = [] { return true; }; },
         "Keychain error: The item could not be written."},
        {"file write fails", [](auto& t) { t.files->failWrite = [] { return true; }; },
         "Injected failure at "},
        {"file read fails", [](auto& t) { t.files->failRead = [] { return true; }; }, "Injected failure at "},
        {"metadata write fails after the item", [](auto& t) { t.store->failAfterItemWrite = true; },
         "The metadata file could not be written."},
    };
    for (const bool fileExisted : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fileExisted ? ", file existed" : ", new file"));
            TemporaryDirectory folder;
            store = std::make_shared<MemoryStateStore>();
            files = std::make_shared<FailingFileAccess>();
            unlocked();
            const EnvVault vault =
                service->upsertVault("shop", (folder / "shop").string(), std::string(".env"));
            const auto path = folder / "shop" / ".env";
            if (fileExisted)
                folder.write("shop/.env", "A=1\r\n# keep me\n");
            const AppState before = state();
            const AppState storedBefore = *store->item;

            c.arm(*this);
            const std::string message =
                errorText([&] { service->setVariable(vault.id, "B", "2", "project"); });
            EXPECT_EQ(message.rfind(c.expectedError, 0), 0u) << message;
            EXPECT_EQ(state(), before);
            if (fileExisted)
                EXPECT_EQ(readFile(path), "A=1\r\n# keep me\n");
            else
                EXPECT_FALSE(std::filesystem::exists(path));
            store->failAfterItemWrite = false;
            // What is stored matches what is shown, even when the item was written before the failure.
            EXPECT_EQ(store->item->vaults, storedBefore.vaults);
            EXPECT_EQ(store->item->secrets, storedBefore.secrets);
        }
    }
}

TEST_F(TrackedFileTransaction, AFailedRestoreStillReportsTheSaveError) {
    unlocked();
    const EnvVault vault = addVault("shop");
    store->failSaveState = [] { return true; };
    files->failRemove = [] { return true; };
    EXPECT_EQ(errorText([&] { service->setVariable(vault.id, "B", "2", "project"); }),
              "Keychain error: The item could not be written.");
    EXPECT_TRUE(state().vaults[0].variables.empty());
}

TEST_F(TrackedFileTransaction, UnreadableTrackedFilesFailBeforeAnythingIsWritten) {
    unlocked();
    const EnvVault vault = addVault("shop");
    const std::vector<std::function<void()>> damage = {
        [&] { dir.write("shop/.env", "A=\xFF\xFE\n"); },
        [&] {
            dir.write("elsewhere", "A=1\n");
            std::filesystem::create_symlink(dir / "elsewhere", dir / "shop" / ".env");
        },
    };
    for (const auto& make : damage) {
        std::filesystem::remove_all(dir / "shop");
        std::filesystem::create_directories(dir / "shop");
        make();
        const AppState before = state();
        EXPECT_NE(errorText([&] { service->setVariable(vault.id, "B", "2", "project"); }), "(no error)");
        EXPECT_EQ(state(), before);
        EXPECT_EQ(files->writeCount, 0);
    }
    EXPECT_EQ(readFile(dir / "elsewhere"), "A=1\n");
}

TEST_F(TrackedFileTransaction, AValueWithALineBreakIsRefusedForATrackedFile) {
    unlocked();
    const EnvVault tracked = addVault("shop");
    const AppState before = state();
    EXPECT_NE(errorText([&] { service->setVariable(tracked.id, "CERT", "line one\nline two", "project"); }),
              "(no error)");
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "shop" / ".env"));

    // Without a tracked file no dotenv text is written, so the value is kept as it is.
    const EnvVault untracked = addVault("blog", false);
    service->setVariable(untracked.id, "CERT", "line one\nline two", "project");
    EXPECT_EQ(variable(untracked.id, "CERT")->value, "line one\nline two");
}

TEST_F(TrackedFileTransaction, ATrackedFileNameThatIsAPathIsRefused) {
    unlocked();
    const EnvVault vault =
        service->upsertVault("shop", (dir / "shop").string(), std::string("../outside.env"));
    EXPECT_NE(errorText([&] { service->setVariable(vault.id, "A", "1", "project"); }), "(no error)");
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.env"));
}

TEST_F(TrackedFileTransaction, RenamingAKeyRewritesTheFileInOneWrite) {
    unlocked();
    const EnvVault vault = addVault("shop");
    dir.write("shop/.env", "A=1\nB=2\nA=again\n");
    service->importVariables({makeVariable("A", "1")}, vault.id);
    const Uuid id = variable(vault.id, "A")->id;
    const int writesBefore = files->writeCount;
    service->updateVariable(vault.id, id, "C", "3", "project");
    EXPECT_EQ(files->writeCount, writesBefore + 1);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "B=2\n\nC=3\n");
}
