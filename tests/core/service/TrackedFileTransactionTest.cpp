/*
 * Tests how a change to a vault reaches the vault's tracked dotenv file and the store together,
 * one change at a time. Each test drives the service through ServiceFixture, whose in-memory store
 * and file access count writes and take injected failures. The file is written and on disk before
 * the state is saved. Any failing step leaves both the state and the file as they were. A save
 * whose outcome is unknown makes the service read the item again before the next change.
 */
#include "ServiceFixture.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"
#include "core/dotenv/DotenvScan.hpp"

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {
// Returns the permission and special mode bits of the file, so that tests can compare them with
// octal values such as 0600.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A new service over a new store, unlocked, with a vault tracking "shop/.env" in `folder`.
EnvVault restartWithTrackedVault(ServiceFixture& t, const TemporaryDirectory& folder) {
    // A new store and a new file access for each case, so that counters and failure hooks set by
    // an earlier case do not carry over.
    t.store = std::make_shared<MemoryStateStore>();
    t.files = std::make_shared<FailingFileAccess>();
    t.unlocked();
    return t.service->upsertVault("shop", (folder / "shop").string(), std::string(".env"));
}

} // namespace

using TrackedFileTransaction = ServiceFixture;

// The second argument false gives a vault without a tracked file. The change is still saved and
// audited, but no file or folder is made.
TEST_F(TrackedFileTransaction, AVaultWithoutATrackedFileTouchesNoFile) {
    unlocked();
    const EnvVault vault = addVault("shop", false);
    service->setVariable(vault.id, "A", "1", "project");
    EXPECT_EQ(files->writeCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "shop"));
    EXPECT_EQ(store->item->auditEvents.back().summary, "Stored A in shop");
}

// A tracked file whose folders do not exist yet is created together with them, with mode 0600. The
// second change shows the append: "B=2\n" gets "\n" and then "A=\"x y\"\n", and the value with a
// space is written in double quotes.
TEST_F(TrackedFileTransaction, AMissingFileAndFolderAreCreated) {
    unlocked();
    const EnvVault vault = service->upsertVault("deep", (dir / "a" / "b").string(), std::string(".env"));
    service->setVariable(vault.id, "B", "2", "project");
    service->setVariable(vault.id, "A", "x y", "project");
    // Appending always starts a new line, so a text that ended with LF gets one empty line.
    EXPECT_EQ(readFile(dir / "a" / "b" / ".env"), "B=2\n\nA=\"x y\"\n");
    EXPECT_EQ(modeOf(dir / "a" / "b" / ".env"), 0600u);

    // An import of no variables into a tracked vault still goes through the file path, and the
    // file reads back as empty text.
    const EnvVault other = addVault("other");
    service->importVariables({}, other.id);
    EXPECT_EQ(readFile(dir / "other" / ".env"), "");
}

// Only the value on the A line changes. The CR LF endings, the comment, the empty line, the export
// prefix and the trailing note all stay, and so does the file's 0640 mode, which is not reset to
// 0600.
TEST_F(TrackedFileTransaction, AReplacedFileKeepsItsLinesAndItsMode) {
    unlocked();
    const EnvVault vault = addVault("shop");
    const auto path = dir.write("shop/.env", "# config\r\nA=old\r\n\nexport B=keep # note\n");
    ::chmod(path.c_str(), 0640);
    service->setVariable(vault.id, "A", "new", "project");
    EXPECT_EQ(readFile(path), "# config\r\nA=new\r\n\nexport B=keep # note\n");
    EXPECT_EQ(modeOf(path), 0640u);
}

// Every failing step leaves the state and the file as they were. What the store holds afterwards depends on
// how far the save got: a failed item write has an outcome that is not known, so the item is not written
// again but read again before the next change; a failure after a written item puts the old state back.
TEST_F(TrackedFileTransaction, EveryFailureRollsBackStateAndFile) {
    // Where the store stands after a failure: no save happened, one save of unknown outcome
    // happened, or the item was written and then the old state was written back.
    enum class Store { untouched, unknown, writtenBack };
    struct Case {
        const char* name;
        std::function<void(TrackedFileTransaction&)> arm;
        std::string expectedError; // the path of the tracked file follows an injected failure
        Store store;
    };
    const std::vector<Case> cases = {
        {"save fails", [](auto& t) { t.store->failSaveState = [] { return true; }; },
         "Keychain error: The item could not be written.", Store::unknown},
        {"item written, then the call fails",
         [](auto& t) { t.store->failAfterItemWrite = [] { return true; }; },
         "Keychain error: The call timed out.", Store::unknown},
        {"metadata write fails after the item",
         [](auto& t) {
             // Captures the save count at arming time, so that the metadata write fails only once
             // the item has been saved. The write-back that follows is then the second save.
             t.store->failSaveMetadata = [&t, saves = t.store->saveStateCount] {
                 return t.store->saveStateCount > saves;
             };
         },
         "The metadata file could not be written.", Store::writtenBack},
        // The note of the change is written before the file: a metadata file that cannot be written stops
        // the change before anything is.
        {"note cannot be written", [](auto& t) { t.store->failSaveMetadata = [] { return true; }; },
         "The metadata file could not be written.", Store::untouched},
        {"file write fails", [](auto& t) { t.files->failWrite = [] { return true; }; },
         "Injected failure at ", Store::untouched},
        {"file read fails", [](auto& t) { t.files->failRead = [] { return true; }; }, "Injected failure at ",
         Store::untouched},
    };
    // Each case runs against an existing file, which must keep its bytes, and against a new file,
    // which must not be left behind.
    for (const bool fileExisted : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fileExisted ? ", file existed" : ", new file"));
            TemporaryDirectory folder;
            const EnvVault vault = restartWithTrackedVault(*this, folder);
            const auto path = folder / "shop" / ".env";
            if (fileExisted)
                folder.write("shop/.env", "A=1\r\n# keep me\n");
            // Three baselines: the state the service shows, the state the store holds, and the
            // number of saves so far.
            const AppState before = state();
            const AppState storedBefore = *store->item;
            const int savesBefore = store->saveStateCount;

            c.arm(*this);
            const auto change = [&] { service->setVariable(vault.id, "B", "2", "project"); };
            // The expected type follows the message. Injected file failures are FileError with the
            // file's path and a full stop appended. Keychain failures are QuorvelError. Metadata
            // failures are checked only as std::runtime_error.
            if (c.expectedError == "Injected failure at ")
                EXPECT_TRUE(throwsError<FileError>(change, c.expectedError + path.string() + "."));
            else if (c.expectedError.starts_with("Keychain error: "))
                EXPECT_TRUE(throwsError<QuorvelError>(change, c.expectedError));
            else
                EXPECT_TRUE(throwsError<std::runtime_error>(change, c.expectedError));
            // Whatever the failure, the state the service shows is unchanged.
            EXPECT_EQ(state(), before);
            if (fileExisted)
                EXPECT_EQ(readFile(path), "A=1\r\n# keep me\n");
            else
                EXPECT_FALSE(std::filesystem::exists(path));
            // Disarms every hook, so that the checks and changes below run without injected
            // failures.
            store->failSaveState = [] { return false; };
            store->failAfterItemWrite = [] { return false; };
            store->failSaveMetadata = [] { return false; };
            files->failWrite = [] { return false; };
            files->failRead = [] { return false; };

            // Checks the store, whose outcome depends on how far the save got.
            switch (c.store) {
            case Store::untouched:
                EXPECT_EQ(store->saveStateCount, savesBefore);
                EXPECT_TRUE(service->hasLoadedSecretState());
                break;
            case Store::writtenBack:
                // Two saves: the change, then the old state written back, which leaves the stored
                // item equal to the one read before the change.
                EXPECT_EQ(store->saveStateCount, savesBefore + 2);
                EXPECT_EQ(*store->item, storedBefore);
                EXPECT_TRUE(service->hasLoadedSecretState());
                break;
            case Store::unknown: {
                // One call only: a dismissed unlock is not asked again, a missing daemon costs one wait.
                EXPECT_EQ(store->saveStateCount, savesBefore + 1);
                // After an unknown outcome the service drops its loaded state. The next change
                // therefore costs exactly one load of the item before it is built.
                EXPECT_FALSE(service->hasLoadedSecretState());
                const int loadsBefore = store->loadStateCount;
                service->setVariable(vault.id, "C", "3", "project");
                EXPECT_EQ(store->loadStateCount, loadsBefore + 1);
                break;
            }
            }
            // From here on, what is stored is what is shown.
            service->setVariable(vault.id, "D", "4", "project");
            EXPECT_EQ(store->item->vaults, state().vaults);
            EXPECT_EQ(store->item->secrets, state().secrets);
        }
    }
}

// A call that times out may still complete: the next change is built on what the item then holds.
TEST_F(TrackedFileTransaction, AChangeAfterASaveOfUnknownOutcomeIsBuiltOnTheItem) {
    // Here the item is written and the call then reports a timeout. The failed change is not
    // shown, but it is in the item.
    unlocked();
    const EnvVault vault = addVault("shop", false);
    store->failAfterItemWrite = [] { return true; };
    EXPECT_TRUE(throwsError<QuorvelError>([&] { service->setVariable(vault.id, "LATE", "1", "project"); },
                                          "Keychain error: The call timed out."));
    EXPECT_FALSE(variable(vault.id, "LATE"));
    store->failAfterItemWrite = [] { return false; };
    // This change reloads the item first, so LATE shows up, and the stored vault holds both LATE
    // and NEXT.
    service->setVariable(vault.id, "NEXT", "2", "project");
    EXPECT_EQ(variable(vault.id, "LATE")->value, "1");
    EXPECT_EQ(store->item->vaults[0].variables.size(), 2u);
}

// The vault has no tracked file. The change is saved, the metadata write fails, and the write-back
// of the old state fails too.
TEST_F(TrackedFileTransaction, AFailedWriteBackLeavesTheProtectedStateUnread) {
    unlocked();
    const EnvVault vault = addVault("shop", false);
    const int savesBefore = store->saveStateCount;
    store->failSaveMetadata = [] { return true; };
    int saves = 0;
    // The first save, the change itself, succeeds. Every later save fails, so the write-back is
    // refused.
    store->failSaveState = [&] { return ++saves > 1; }; // the change is written, the write-back fails
    EXPECT_TRUE(throwsError<std::runtime_error>([&] { service->setVariable(vault.id, "A", "1", "project"); },
                                                "The metadata file could not be written."));
    // Both the change and the attempted write-back reached the store. Since what the item holds is
    // unknown, the service leaves its state unloaded, and A is not shown.
    EXPECT_EQ(store->saveStateCount, savesBefore + 2);
    EXPECT_FALSE(service->hasLoadedSecretState());
    EXPECT_FALSE(variable(vault.id, "A"));
}

// The save fails for a new file, so restoring means removing the file just written. That removal
// is made to fail too, but the error reported is still the save's.
TEST_F(TrackedFileTransaction, AFailedRestoreStillReportsTheSaveError) {
    unlocked();
    const EnvVault vault = addVault("shop");
    store->failSaveState = [] { return true; };
    files->failRemove = [] { return true; };
    EXPECT_TRUE(throwsError<QuorvelError>([&] { service->setVariable(vault.id, "B", "2", "project"); },
                                          "Keychain error: The item could not be written."));
    EXPECT_TRUE(state().vaults[0].variables.empty());
}

// A tracked file that cannot be read as dotenv text stops the change before any write: text that
// is not valid UTF-8, and a file that is a symbolic link.
TEST_F(TrackedFileTransaction, UnreadableTrackedFilesFailBeforeAnythingIsWritten) {
    unlocked();
    const EnvVault vault = addVault("shop");
    const auto path = dir / "shop" / ".env";
    const std::vector<std::pair<std::function<void()>, std::string>> damage = {
        {[&] { dir.write("shop/.env", "A=\xFF\xFE\n"); },
         "The file " + path.string() + " is not valid UTF-8 text."},
        {[&] {
             // A symbolic link named like the tracked file points to another file. It must not be
             // followed, and its target is left as it was.
             dir.write("elsewhere", "A=1\n");
             std::filesystem::create_symlink(dir / "elsewhere", path);
         },
         "Could not read " + path.string() + " (it is a symbolic link, which is never followed)."},
    };
    // Each kind of damage starts from a new, empty shop folder.
    for (const auto& [make, message] : damage) {
        std::filesystem::remove_all(dir / "shop");
        std::filesystem::create_directories(dir / "shop");
        make();
        const AppState before = state();
        const std::string expected = message;
        // Link failures are FileError messages starting with "Could not", and the encoding failure
        // is a QuorvelError.
        if (message.starts_with("Could not"))
            EXPECT_TRUE(throwsError<FileError>([&] { service->setVariable(vault.id, "B", "2", "project"); },
                                               expected));
        else
            EXPECT_TRUE(throwsError<QuorvelError>(
                [&] { service->setVariable(vault.id, "B", "2", "project"); }, expected));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(files->writeCount, 0);
    }
    // The link's target kept its text, so nothing was written through the link.
    EXPECT_EQ(readFile(dir / "elsewhere"), "A=1\n");
}

// A value with a line break cannot be one dotenv line. For a tracked vault the change is refused,
// with no state change and no file created.
TEST_F(TrackedFileTransaction, AValueWithALineBreakIsRefusedForATrackedFile) {
    unlocked();
    const EnvVault tracked = addVault("shop");
    const AppState before = state();
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->setVariable(tracked.id, "CERT", "line one\nline two", "project"); },
        "The value of CERT contains a line break and cannot be written to a .env file."));
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "shop" / ".env"));

    // Without a tracked file no dotenv text is written, so the value is kept as it is.
    const EnvVault untracked = addVault("blog", false);
    // The same value is accepted in a vault without a tracked file and stored unchanged.
    service->setVariable(untracked.id, "CERT", "line one\nline two", "project");
    EXPECT_EQ(variable(untracked.id, "CERT")->value, "line one\nline two");
}

// A tracked file name that holds a path is refused when a change is made, before anything is
// written outside the project folder.
TEST_F(TrackedFileTransaction, ATrackedFileNameThatIsAPathIsRefused) {
    unlocked();
    const EnvVault vault =
        service->upsertVault("shop", (dir / "shop").string(), std::string("../outside.env"));
    EXPECT_TRUE(throwsError<QuorvelError>([&] { service->setVariable(vault.id, "A", "1", "project"); },
                                          "The tracked file name ../outside.env is not a plain file name."));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.env"));
}

// The file repeats A, and its last line, A=again, is what A holds. Importing A=1 changes the
// value, so the first A line is rewritten and the later one dropped, leaving "A=1\nB=2\n".
TEST_F(TrackedFileTransaction, RenamingAKeyRewritesTheFileInOneWrite) {
    unlocked();
    const EnvVault vault = addVault("shop");
    dir.write("shop/.env", "A=1\nB=2\nA=again\n");
    service->importVariables({makeVariable("A", "1")}, vault.id);
    const Uuid id = variable(vault.id, "A")->id;
    const int writesBefore = files->writeCount;
    // Renaming A to C removes the A line and appends "C=3" after an empty line, all in a single
    // write.
    service->updateVariable(vault.id, id, "C", "3", "project");
    EXPECT_EQ(files->writeCount, writesBefore + 1);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "B=2\n\nC=3\n");
}

// The save hook reads the file at the moment of the save. Seeing "A=1\n" there shows the file was
// written first.
TEST_F(TrackedFileTransaction, TheFileIsOnDiskBeforeTheStateIsSaved) {
    unlocked();
    const EnvVault vault = addVault("shop");
    std::optional<std::string> onDiskAtSave;
    store->failSaveState = [&] {
        onDiskAtSave = readFile(dir / "shop" / ".env");
        return false;
    };
    service->setVariable(vault.id, "A", "1", "project");
    EXPECT_EQ(onDiskAtSave, "A=1\n");
}

// The folder is opened once: swapping it for a link after the read cannot send the write elsewhere.
TEST_F(TrackedFileTransaction, AFolderSwappedForALinkAfterTheReadIsNotFollowed) {
    // The afterRead hook runs between the read and the write of the tracked file.
    unlocked();
    const EnvVault vault = addVault("shop");
    dir.write("shop/.env", "A=1\n");
    std::filesystem::create_directory(dir / "elsewhere");
    // Moves the real folder away and puts a link to another folder in its place, after the file
    // has been read.
    files->afterRead = [&] {
        std::filesystem::rename(dir / "shop", dir / "moved");
        std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "shop");
    };
    service->setVariable(vault.id, "B", "2", "project");
    // The write went to the folder first opened, now named moved, and the folder behind the link
    // got no file.
    EXPECT_EQ(readFile(dir / "moved" / ".env"), "A=1\n\nB=2\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / ".env"));
}

// A project folder that is itself a symbolic link is refused when opened. State and link target
// stay unchanged.
TEST_F(TrackedFileTransaction, AProjectFolderThatIsALinkIsRefused) {
    unlocked();
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "shop");
    const EnvVault vault = addVault("shop");
    const AppState before = state();
    EXPECT_TRUE(throwsError<FileError>([&] { service->setVariable(vault.id, "A", "1", "project"); },
                                       "Could not open the folder " + (dir / "shop").string() +
                                           " (it is a symbolic link, which is never followed)."));
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "real" / ".env"));
}

// The change's size is checked against files::maxTextFileSize before anything is written or saved.
TEST_F(TrackedFileTransaction, AChangeThatWouldPassTheReadLimitIsRefusedBeforeAnyWrite) {
    unlocked();
    const EnvVault tracked = addVault("shop");
    dir.write("shop/.env", "A=1\n");
    const AppState before = state();
    const int savesBefore = store->saveStateCount;
    // A value of the full limit cannot fit, because the key, the equals sign, the line break and
    // the existing "A=1\n" come on top of it.
    const std::string large(files::maxTextFileSize, 'x');
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->setVariable(tracked.id, "BIG", large, "project"); },
        "The change would make the tracked file " + (dir / "shop" / ".env").string() +
            " larger than 4194304 bytes, the most that is read back; nothing was changed."));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(store->saveStateCount, savesBefore);
    EXPECT_EQ(files->writeCount, 0);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=1\n");

    // Just within the limit, and without a tracked file, the value is kept.
    service->setVariable(tracked.id, "BIG", std::string(files::maxTextFileSize - 10, 'x'), "project");
    EXPECT_EQ(std::filesystem::file_size(dir / "shop" / ".env"), files::maxTextFileSize);
    const EnvVault untracked = addVault("blog", false);
    // An untracked vault has no file to read back, so the full-size value is accepted.
    service->setVariable(untracked.id, "BIG", large, "project");
}

// Writing values that every line already reads as leaves the file alone on every path that patches it: its
// bytes, its inode and its modification time stay, and nothing is written.
TEST_F(TrackedFileTransaction, AChangeThatLeavesEveryLineDoesNotRewriteTheFile) {
    unlocked();
    const EnvVault vault = addVault("shop");
    // Mixes CR LF, a lone CR at the end with no LF, an export prefix, single and double quotes,
    // and spaces around the equals sign. Every line must survive byte for byte.
    const std::string text = "# c\r\nexport A='1'\nB = \"x y\"   \r";
    const auto path = dir.write("shop/.env", text);
    // An old time, so that any write would show.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(path, old);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"text import", [&] { service->importDotenv(text, vault.id, "project"); }},
        {"set", [&] { service->setVariable(vault.id, "A", "1", "project"); }},
        {"update",
         [&] { service->updateVariable(vault.id, variable(vault.id, "B")->id, "B", "x y", "project"); }},
        {"list import",
         [&] {
             service->importVariables({makeVariable("B", "x y"), makeVariable("A", "1")}, vault.id);
         }},
        {"scan import",
         [&] {
             service->importDetectedDotenvFiles(
                 {DetectedDotenvFile(".env", path.string(), vault.projectPath, {makeVariable("A", "1")})},
                 std::nullopt);
         }},
    };
    // Every operation sets the values the lines already read as. The bytes, the inode, the
    // modification time and the write count must all stay as they were.
    for (const auto& [name, operation] : operations) {
        operation();
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(readFile(path), text) << name;
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << name;
        EXPECT_EQ(files->writeCount, 0) << name;
    }
    EXPECT_EQ(variable(vault.id, "A")->value, "1");
    EXPECT_EQ(variable(vault.id, "B")->value, "x y");
    // A value that does change is written, in place, and keeps the prefix.
    service->setVariable(vault.id, "A", "2", "project");
    EXPECT_EQ(readFile(path), "# c\r\nexport A=2\nB = \"x y\"   \r");
}

// What a repeated key holds is its last line. An import whose value for it is the one the file holds keeps
// every line of the key and leaves the file unwritten, on every path; an import that changes it rewrites the
// key's first line and drops the later ones.
TEST_F(TrackedFileTransaction, ARepeatedKeyKeepsItsLinesUnlessItsValueChanges) {
    // One scenario: a file whose key repeats, the same text with the key's last line holding
    // another value, the file expected after such a change, and the key-value pairs the vault must
    // store.
    struct Fixture {
        std::string name;
        std::string imported;    // the text the import reads
        std::string changedFile; // the file when it holds another value for the key
        std::string afterChange;
        std::vector<std::pair<std::string, std::string>> stored;
    };
    // Builds a file with K repeated a hundred times, so K holds 99. hundredOld differs only in
    // that last line, which becomes K=old.
    std::string hundred = "# many\n";
    std::string hundredOld = hundred;
    for (int i = 0; i < 100; ++i) {
        hundred += "K=" + std::to_string(i) + "\n";
        hundredOld += "K=" + (i == 99 ? std::string("old") : std::to_string(i)) + "\n";
    }
    hundred += "OTHER='x y'\n";
    hundredOld += "OTHER='x y'\n";
    // In the first fixture, MULTI2 keeps ${MULTI1} unexpanded, as the stored pairs show. A change
    // rewrites the first MULTI1 line to bar and drops the later one.
    const std::vector<Fixture> fixtures = {
        {"a reference between two lines of a key",
         "MULTI1=foo\nMULTI2=${MULTI1}\nMULTI1=bar\n",
         "MULTI1=foo\nMULTI2=${MULTI1}\nMULTI1=old\n",
         "MULTI1=bar\nMULTI2=${MULTI1}\n",
         {{"MULTI1", "bar"}, {"MULTI2", "${MULTI1}"}}},
        {"a key repeated a hundred times",
         hundred,
         hundredOld,
         "# many\nK=99\nOTHER='x y'\n",
         {{"K", "99"}, {"OTHER", "x y"}}},
        {"quoted lines, an export and CR LF",
         "export TOKEN=\"a b\" # first\r\nURL=x\r\nTOKEN='c d'\r\n",
         "export TOKEN=\"a b\" # first\r\nURL=x\r\nTOKEN='old'\r\n",
         "export TOKEN=\"c d\"\r\nURL=x\r\n",
         {{"TOKEN", "c d"}, {"URL", "x"}}},
    };
    // Each path imports what `imported` reads as into the vault, whose file holds `fileText` by then.
    using Import = std::function<void(ServiceFixture&, const EnvVault&, const std::string& file,
                                      const std::string& fileText, const std::string& imported)>;
    // Wraps an import that takes only the text into one that first writes the tracked file with
    // fileText.
    const auto importing = [](std::function<void(ServiceFixture&, const EnvVault&, const std::string&)> run) {
        return [run](ServiceFixture& t, const EnvVault& vault, const std::string& file,
                     const std::string& fileText, const std::string& imported) {
            t.dir.write(file, fileText);
            run(t, vault, imported);
        };
    };
    const std::vector<std::pair<std::string, Import>> paths = {
        // The scan reads the file itself; it holds the other value only after the scan, and keeps it: an
        // upload writes no file.
        {"scan upload",
         [](ServiceFixture& t, const EnvVault& vault, const std::string& file, const std::string& fileText,
            const std::string& imported) {
             // The scan reads the imported text from disk. Only after it does the file switch to
             // fileText, which the upload then leaves untouched.
             t.dir.write(file, imported);
             const auto found = DotenvScan::scanFiles(vault.projectPath);
             t.dir.write(file, fileText);
             t.service->importDetectedDotenvFiles(found, std::nullopt);
         }},
        {".env text import", importing([](ServiceFixture& t, const EnvVault& vault, const std::string& text) {
             t.service->importDotenv(text, vault.id, "project");
         })},
        {"paste import", importing([](ServiceFixture& t, const EnvVault& vault, const std::string& text) {
             t.service->importVariables(DotenvPasteReview::of(text, "project").variables(), vault.id);
         })},
        {"variable-list import",
         importing([](ServiceFixture& t, const EnvVault& vault, const std::string& text) {
             t.service->importVariables(DotenvCodec::parseSingleLineValues(text, "project").variables,
                                        vault.id);
         })},
    };
    unlocked();
    int count = 0;
    for (const auto& fixture : fixtures) {
        for (const auto& [path, import] : paths) {
            for (const bool changed : {false, true}) {
                const std::string what = fixture.name + ", " + path + (changed ? ", changed" : ", unchanged");
                // A new vault and folder per run, named p0, p1 and so on, so that runs do not see
                // each other's files.
                const std::string name = "p" + std::to_string(count++);
                const EnvVault vault = addVault(name);
                const int writesBefore = files->writeCount;
                import(*this, vault, name + "/.env", changed ? fixture.changedFile : fixture.imported,
                       fixture.imported);
                // Only a changed value leads to a write, and only on the paths that patch the
                // file. A scan upload writes none, so the file keeps changedFile.
                const bool written = changed && path != "scan upload";
                EXPECT_EQ(readFile(dir / name / ".env"), written   ? fixture.afterChange
                                                         : changed ? fixture.changedFile
                                                                   : fixture.imported)
                    << what;
                EXPECT_EQ(files->writeCount - writesBefore, written ? 1 : 0) << what;
                // Collects this vault's stored pairs in order, which must match the fixture on
                // every path, whether the file changed or not.
                std::vector<std::pair<std::string, std::string>> stored;
                for (const auto& v : state().vaults)
                    if (v.id == vault.id)
                        for (const auto& variable : v.variables)
                            stored.emplace_back(variable.key, variable.value);
                EXPECT_EQ(stored, fixture.stored) << what;
            }
        }
    }
}

// A multi-line value of an imported file is named, never stored in any part, and its lines stay.
TEST_F(TrackedFileTransaction, ATextImportLeavesMultiLineValuesOut) {
    unlocked();
    const EnvVault vault = addVault("shop");
    // KEY's quoted value runs over three lines. OPEN's quote never closes, so it runs to the end
    // of the text and takes in C=3.
    const std::string text = "A=1\nKEY='-----BEGIN\nMIIEv=C7\n-----END'\nB=2\nOPEN=\"never closed\nC=3\n";
    const auto path = dir.write("shop/.env", text);
    const auto leftOut = service->importDotenv(text, vault.id, "project");
    // Each left-out value is reported with its key and the numbers of the first and last lines it
    // spans, counted from 1.
    EXPECT_EQ(leftOut, (std::vector<MultiLineValue>{{"KEY", 2, 4}, {"OPEN", 6, 8}}));
    std::vector<std::string> keys;
    const AppState s = state();
    for (const auto& v : s.vaults[0].variables)
        keys.push_back(v.key);
    // Only A and B are stored. Nothing from KEY, OPEN or the lines they swallowed is kept, and the
    // file itself is neither changed nor written.
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(files->writeCount, 0);
}

// A save whose outcome is not known may have landed: when the next read of the item shows it did, the
// tracked file gets the change again and a notice says so; when it did not, nothing changes. The next read
// is this service's or, should the process end first, that of the next service over the store.
TEST_F(TrackedFileTransaction, AChangeOfUnknownOutcomeThatLandedReachesTheFileAfterAll) {
    // The notice is given only when the unknown save turns out to have landed.
    const std::string notice =
        "The system keyring saved the change after all; the dotenv file was brought up to date";
    struct Change {
        const char* name;
        std::function<void(VaultService&, const EnvVault&)> run;
        std::string fileAfter;
    };
    const std::vector<Change> changes = {
        {"set", [](auto& s, const EnvVault& v) { s.setVariable(v.id, "A", "2", "project"); }, "A=2\nB=b\n"},
        {"delete",
         [](auto& s, const EnvVault& v) {
             for (const auto& variable : s.snapshot()->vaults[0].variables)
                 if (variable.key == "B")
                     s.deleteVariable(v.id, variable.id);
         },
         "A=1\n"},
    };
    // Every change is tried in four combinations: landed or lost, and settled by this service or
    // by a newly started one.
    for (const auto& change : changes) {
        for (const auto& [landed, restart] :
             {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
            SCOPED_TRACE(std::string(change.name) + (landed ? ", landed" : ", lost") +
                         (restart ? ", settled by the next service over the store" : ""));
            TemporaryDirectory folder;
            const EnvVault vault = restartWithTrackedVault(*this, folder);
            service->importVariables({makeVariable("A", "1"), makeVariable("B", "b")}, vault.id);
            const auto path = folder / "shop" / ".env";
            ASSERT_EQ(readFile(path), "A=1\nB=b\n");

            // failAfterItemWrite writes the item before failing, so the change lands.
            // failSaveState fails before any write, so the change is lost.
            if (landed)
                store->failAfterItemWrite = [] { return true; };
            else
                store->failSaveState = [] { return true; };
            EXPECT_THROW(change.run(*service, vault), QuorvelError);
            // The failed change has not reached the file yet.
            EXPECT_EQ(readFile(path), "A=1\nB=b\n");
            store->failAfterItemWrite = [] { return false; };
            store->failSaveState = [] { return false; };
            // The note is in the store, without a value.
            ASSERT_EQ(store->notes.notes.size(), 1u);
            auto noted = nlohmann::json::parse(SaveNoteJson::encode(store->notes, JsonLayout::compact));
            noted[0].erase("format");
            EXPECT_EQ(noted.dump().find("\"2\""), std::string::npos);
            // start() puts a new service over the same store, so that the note is settled by that
            // service's first read.
            if (restart)
                start();

            // Unlocking reads the item and settles the note. When the change landed, the file gets
            // it and the note is cleared, and when it was lost the file stays as it was.
            service->unlock("Unlock", ApprovalCapability::readSecrets);
            EXPECT_TRUE(store->notes.empty()) << "settled";
            EXPECT_EQ(readFile(path), landed ? change.fileAfter : "A=1\nB=b\n");
            // The notice is taken once. A second take and a later change both find none, so the
            // note is settled only once.
            EXPECT_EQ(service->takeNotice(), landed ? std::optional<std::string>(notice) : std::nullopt);
            EXPECT_EQ(service->takeNotice(), std::nullopt) << "said once";
            service->setVariable(vault.id, "C", "3", "project");
            EXPECT_EQ(service->takeNotice(), std::nullopt) << "settled once";
        }
    }
}
