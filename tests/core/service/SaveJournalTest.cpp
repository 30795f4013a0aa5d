#include "core/service/SaveJournal.hpp"

#include "ServiceFixture.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Sha256.hpp"
#include "support/FailingFileAccess.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace fs = std::filesystem;

namespace {

const std::string original = "# keep\r\nA=1\nB=b\n";
const std::string notesFile = "/data/vault-metadata.json";

EnvVariable variable(std::string key, std::string value) {
    return {Uuid::random(), std::move(key), std::move(value), "project", currentDate()};
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

// The journal over the real file system: a save is noted, its files written and then the process "ends"
// (the journal goes without a word); a journal of the next start takes the notes and settles them.
class SaveJournalTest : public ::testing::Test {
public:
    TemporaryDirectory dir;
    std::shared_ptr<FailingFileAccess> files = std::make_shared<FailingFileAccess>();
    fs::path keptFolder = dir / "data" / "unfinished-saves";
    std::vector<std::string> told;
    std::unique_ptr<SaveJournal> journal = freshJournal();
    EnvVault vault{Uuid::random(),
                   "shop",
                   (dir / "shop").string(),
                   std::string(".env"),
                   {variable("A", "1"), variable("B", "b")},
                   currentDate()};
    fs::path path = dir / "shop" / ".env";

    std::unique_ptr<SaveJournal> freshJournal() {
        return std::make_unique<SaveJournal>(files, keptFolder, notesFile, [this](std::string sentence) {
            told.push_back(std::move(sentence));
        });
    }
    // The item as it stands before the save, or with the save's event and A=2 when it got there.
    AppState item(const std::vector<Uuid>& landed = {}) const {
        AppState state;
        state.vaults.push_back(vault);
        for (const auto& id : landed) {
            state.auditEvents.push_back(
                {id, AuditEvent::EventType::secretUpdated, currentDate(), "Stored A", {}});
            state.vaults[0].variables[0].value = "2";
        }
        return state;
    }
    // A save of A=2 into the vault's file, cut short once its files are written.
    Uuid cutShort(const std::string& value = "2") {
        const Uuid event = Uuid::random();
        EXPECT_TRUE(journal->begin(event, {{vault, {variable("A", value)}, {}}}));
        journal->write();
        restart();
        return event;
    }
    void restart() {
        const SaveNotes notes = journal->notes();
        journal = freshJournal();
        journal->take(notes);
    }
    std::string allTold() const {
        std::string out;
        for (const auto& sentence : told)
            out += sentence + "\n";
        return out;
    }
};

// Whatever the user did to the file after the save, the settlement keeps it: a file that holds exactly what
// the save wrote is put back byte for byte (or goes, with the folders the save made), one edited since has
// only the save's keys set to what the item holds, and so has one whose kept old text is missing or changed.
TEST_F(SaveJournalTest, ASaveCutShortIsSettledWithoutUndoingAnyEdit) {
    struct Case {
        const char* name;
        bool existed;
        bool landed;
        std::function<void(SaveJournalTest&)> meddle;
        std::optional<std::string> fileAfter; // nullopt: no file
        std::string told;                     // a part of what the user is told
    };
    const auto addLine = [](SaveJournalTest& t) {
        files::writeAtomically(t.path, readFile(t.path) + "U=9\n");
    };
    const auto keptFile = [](SaveJournalTest& t) { return t.keptFolder / *namesIn(t.keptFolder).begin(); };
    const std::vector<Case> cases = {
        {"untouched", true, false, [](auto&) {}, original, " was put back to what the system keyring holds"},
        {"edited", true, false, addLine, "# keep\r\nA=1\nB=b\nU=9\n", "only its lines of A were set back"},
        {"untouched, reached the item", true, true, [](auto&) {}, "# keep\r\nA=2\nB=b\n", ""},
        {"edited, reached the item", true, true, addLine, "# keep\r\nA=2\nB=b\nU=9\n", ""},
        {"old text changed", true, false,
         [&](SaveJournalTest& t) { files::writeAtomically(keptFile(t), "A=666\n"); }, "# keep\r\nA=1\nB=b\n",
         "had its old text kept for a save that did not finish missing or changed"},
        {"old text missing", true, false, [&](SaveJournalTest& t) { fs::remove(keptFile(t)); },
         "# keep\r\nA=1\nB=b\n", "missing or changed"},
        {"new file, untouched", false, false, [](auto&) {}, std::nullopt, " was put back"},
        {"new file, edited", false, false, addLine, "A=1\nU=9\n", "only its lines of A were set back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "shop");
        fs::remove_all(keptFolder);
        told.clear();
        vault.projectPath = (c.existed ? dir / "shop" : dir / "shop" / "deep").string();
        path = fs::path(vault.projectPath) / ".env";
        if (c.existed)
            dir.write("shop/.env", original);
        const Uuid event = cutShort();
        c.meddle(*this);

        EXPECT_TRUE(journal->settle(item(c.landed ? std::vector<Uuid>{event} : std::vector<Uuid>{}), item()));
        if (c.fileAfter)
            EXPECT_EQ(files::readRegularFileIfExists(path), c.fileAfter);
        else
            EXPECT_FALSE(fs::exists(dir / "shop")) << "the file and the folders the save made are gone";
        EXPECT_NE(allTold().find(c.told), std::string::npos) << allTold();
        if (!c.told.empty()) {
            EXPECT_NE(allTold().find(path.string()), std::string::npos) << allTold();
        }
        EXPECT_TRUE(journal->notes().empty());
        EXPECT_EQ(namesIn(keptFolder), std::set<std::string>{});
    }
}

// While a save is under way, the project folder holds the file and nothing else: the old text lies in the
// program's own folder (0700), in a file of its own (0600), not a second name of the tracked file.
TEST_F(SaveJournalTest, TheOldTextIsKeptInTheProgramsFolderOnly) {
    dir.write("shop/.env", original);
    ASSERT_TRUE(journal->begin(Uuid::random(), {{vault, {variable("A", "2")}, {}}}));
    journal->write();
    EXPECT_EQ(namesIn(dir / "shop"), std::set<std::string>{".env"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(modeOf(keptFolder), 0700u);
    const auto kept = namesIn(keptFolder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(modeOf(keptFolder / *kept.begin()), 0600u);
    EXPECT_EQ(readFile(keptFolder / *kept.begin()), original);
    // The note names keys and fingerprints, never a value.
    const std::string note = SaveNoteJson::encode(journal->notes(), JsonLayout::compact);
    EXPECT_EQ(note.find("A=2"), std::string::npos);
    EXPECT_NE(note.find(sha256Hex(original)), std::string::npos);

    journal->saved();
    journal->finished();
    EXPECT_TRUE(journal->notes().empty());
    EXPECT_EQ(namesIn(keptFolder), std::set<std::string>{});
}

// A full disk or a folder that cannot be written where the old text goes stops the save before the tracked
// file is touched.
TEST_F(SaveJournalTest, AnOldTextThatCannotBeKeptStopsTheSaveBeforeTheFile) {
    dir.write("shop/.env", original);
    files->failWrite = [this] { return files->writeCount == 1; };
    ASSERT_TRUE(journal->begin(Uuid::random(), {{vault, {variable("A", "2")}, {}}}));
    EXPECT_THROW(journal->write(), FileError);
    journal->undo(item());
    EXPECT_TRUE(journal->failed(true));
    journal->finished();
    EXPECT_EQ(readFile(path), original);
    EXPECT_TRUE(journal->notes().empty());
    EXPECT_EQ(files->writeCount, 1);
}

// Notes that do not say what a save of this program says are kept as they are and never acted upon, and the
// user hears of them once, with the file that holds them. The file the save wrote stays as it is; the file
// outside the project that a note points at is never touched.
TEST_F(SaveJournalTest, ANoteThatFailsACheckIsKeptUnreadAndChangesNothing) {
    const auto victim = dir.write("elsewhere/.env", "V=1\n");
    dir.write("elsewhere/plain", "not a folder\n");
    const std::string elsewhere = (dir / "elsewhere").string();
    struct Case {
        const char* name;
        std::function<void(SaveNote::File&)> edit;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"name ..", [](auto& f) { f.name = ".."; }, "a tracked file name that is not one plain file name"},
        {"name with a slash", [](auto& f) { f.name = "../elsewhere/.env"; }, "not one plain file name"},
        {"name of a temporary file", [](auto& f) { f.name = ".env.quorvel-tmp-abc123"; }, "not one plain"},
        {"relative folder", [](auto& f) { f.folder = "shop"; },
         "a project folder that is not a plain absolute"},
        {"folder through ..", [&](auto& f) { f.folder += "/../elsewhere"; }, "not a plain absolute path"},
        {"folder /", [](auto& f) { f.folder = "/"; }, "which its vault does not track"},
        {"another folder", [&](auto& f) { f.folder = elsewhere; }, "which its vault does not track"},
        {"kept text through ..", [](auto& f) { f.kept = "../../elsewhere/.env"; }, "a kept old text"},
        {"kept text of another name", [](auto& f) { f.kept = "old.kept"; }, "a kept old text"},
        {"kept text in lower case",
         [](auto& f) {
             for (auto& c : *f.kept)
                 c = static_cast<char>(std::tolower(c));
         },
         "a kept old text"},
        {"created folder that is a file", [&](auto& f) { f.createdFolders = {elsewhere + "/plain"}; },
         "a created folder that is not its project folder or one above it"},
        {"created folder above but not made", [&](auto& f) { f.createdFolders = {dir.path().string()}; },
         "a created folder"},
        {"fingerprint that is not one", [](auto& f) { f.newSha256 = "x"; }, "a fingerprint that is not one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "shop");
        fs::remove_all(keptFolder);
        dir.write("shop/.env", original);
        told.clear();
        journal = freshJournal();
        cutShort();
        SaveNotes notes = journal->notes();
        c.edit(notes.notes.at(0).files.at(0));
        journal = freshJournal();
        journal->take(notes);
        journal->settle(item(), item());
        journal->take(SaveNoteJson::decode(SaveNoteJson::encode(journal->notes(), JsonLayout::compact), {}));
        journal->settle(item(), item());

        EXPECT_EQ(readFile(path), "# keep\r\nA=2\nB=b\n");
        EXPECT_EQ(readFile(victim), "V=1\n");
        EXPECT_EQ(namesIn(dir / "elsewhere"), (std::set<std::string>{".env", "plain"}));
        EXPECT_TRUE(journal->notes().notes.empty());
        ASSERT_EQ(journal->notes().unreadable.size(), 1u);
        ASSERT_EQ(told.size(), 1u) << "said once";
        EXPECT_TRUE(told[0].starts_with("A note of a save that did not finish, in " + notesFile + ", names "))
            << told[0];
        EXPECT_NE(told[0].find(c.problem), std::string::npos) << told[0];
        EXPECT_EQ(namesIn(keptFolder).size(), 1u) << "the kept text stays with its note";
    }
}

// A file that cannot be reached, read or written now keeps its note and its kept text, and says so once;
// nothing is made where the project folder was. Once the folder is back, a later start settles it.
TEST_F(SaveJournalTest, ANoteThatCannotBeSettledNowWaitsAndIsSaidOnce) {
    struct Case {
        const char* name;
        bool landed;
        std::function<void(SaveJournalTest&)> block;
        std::function<void(SaveJournalTest&)> unblock;
    };
    const auto unmount = [](SaveJournalTest& t) { fs::rename(t.dir / "shop", t.dir / "away"); };
    const auto mountAgain = [](SaveJournalTest& t) { fs::rename(t.dir / "away", t.dir / "shop"); };
    const auto linkFolder = [](SaveJournalTest& t) {
        fs::rename(t.dir / "shop", t.dir / "away");
        fs::create_directory_symlink(t.dir / "away", t.dir / "shop");
    };
    const auto unlinkFolder = [](SaveJournalTest& t) {
        fs::remove(t.dir / "shop");
        fs::rename(t.dir / "away", t.dir / "shop");
    };
    const auto fifo = [](SaveJournalTest& t) {
        fs::rename(t.path, t.dir / "saved");
        ASSERT_EQ(::mkfifo(t.path.c_str(), 0600), 0);
    };
    const auto noFifo = [](SaveJournalTest& t) {
        fs::remove(t.path);
        fs::rename(t.dir / "saved", t.path);
    };
    const auto readOnly = [](SaveJournalTest& t) { t.files->failWrite = [] { return true; }; };
    const auto writable = [](SaveJournalTest& t) { t.files->failWrite = [] { return false; }; };
    const std::vector<Case> cases = {
        {"project folder gone", false, unmount, mountAgain},
        {"project folder gone, the save reached the item", true, unmount, mountAgain},
        {"project folder is a link", false, linkFolder, unlinkFolder},
        {"tracked file is a FIFO", false, fifo, noFifo},
        {"folder cannot be written", false, readOnly, writable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"shop", "away", "saved"})
            fs::remove_all(dir / name);
        dir.write("shop/.env", original);
        told.clear();
        const Uuid event = cutShort();
        const AppState loaded = item(c.landed ? std::vector<Uuid>{event} : std::vector<Uuid>{});
        c.block(*this);

        journal->settle(loaded, item());
        journal->settle(loaded, item());
        ASSERT_EQ(told.size(), 1u) << allTold();
        EXPECT_TRUE(told[0].starts_with("A save that did not finish could not be settled in " +
                                        path.string() + " yet ("))
            << told[0];
        EXPECT_NE(told[0].find("its note was kept, and it is tried again at the next start"),
                  std::string::npos);
        EXPECT_EQ(journal->notes().notes.size(), 1u);
        EXPECT_EQ(namesIn(keptFolder).size(), 1u);
        if (c.name == std::string("project folder gone") || c.landed) {
            EXPECT_FALSE(fs::exists(dir / "shop")) << "nothing is made where the folder was";
        }

        c.unblock(*this);
        restart();
        journal->settle(loaded, item());
        EXPECT_EQ(readFile(path), c.landed ? "# keep\r\nA=2\nB=b\n" : original);
        EXPECT_TRUE(journal->notes().empty());
        EXPECT_EQ(namesIn(keptFolder), std::set<std::string>{});
    }
}

// Two saves cut short over one file: the later one is undone first, so the file ends as the item has it.
TEST_F(SaveJournalTest, NotesForOneFileAreSettledNewestFirst) {
    dir.write("shop/.env", original);
    cutShort("2");
    cutShort("3");
    ASSERT_EQ(journal->notes().notes.size(), 2u);
    journal->settle(item(), item());
    EXPECT_EQ(readFile(path), original);
    EXPECT_TRUE(journal->notes().empty());
}

// A save that failed in this process while the user edited the file: the user's line stays, and only the
// save's key goes back to what the item holds.
class SaveJournalInService : public ServiceFixture {};

TEST_F(SaveJournalInService, AFailedSaveKeepsAnEditMadeWhileItWaited) {
    unlocked();
    const EnvVault vault = addVault("shop");
    service->importVariables({makeVariable("A", "1"), makeVariable("B", "b")}, vault.id);
    const auto path = dir / "shop" / ".env";
    ASSERT_EQ(readFile(path), "A=1\nB=b\n");
    service->takeNotice();
    store->failSaveState = [&] {
        files::writeAtomically(path, readFile(path) + "MINE=1\n");
        return true;
    };
    EXPECT_THROW(service->setVariable(vault.id, "A", "2", "project"), QuorvelError);
    EXPECT_EQ(readFile(path), "A=1\nB=b\nMINE=1\n");
    EXPECT_EQ(service->takeNotice(),
              path.string() +
                  " was changed while a save that did not finish waited; only its lines of A were set "
                  "back to what the system keyring holds, and every other line was left as it is");
}

// A save of a key that the vault does not hold, cut short: the key takes its lines from the old text (the
// user's own line), a key neither holds has no line, and the user's other lines stay. Without the old text at
// hand the key's lines stay too. After a save that reached the item, a file the user deleted stays deleted.
TEST_F(SaveJournalTest, AKeyTheItemLacksTakesItsLinesFromTheOldText) {
    const std::string mine = "A=1\nNODE_ENV=development\n";
    struct Case {
        const char* name;
        std::string key;
        bool landed;
        std::function<void(SaveJournalTest&)> meddle;
        std::optional<std::string> fileAfter;
        std::string told;
    };
    const auto addLine = [](SaveJournalTest& t) { std::ofstream(t.path, std::ios::app) << "U=9\n"; };
    const auto keptGone = [addLine](SaveJournalTest& t) {
        addLine(t);
        fs::remove_all(t.keptFolder);
    };
    const auto deleted = [](SaveJournalTest& t) { fs::remove(t.path); };
    const std::string rest = ", and every other line was left as it is";
    const std::vector<Case> cases = {
        {"the user's key", "NODE_ENV", false, addLine, "A=1\nNODE_ENV=development\nU=9\n",
         " was edited after a save that did not finish; only its lines of NODE_ENV were set back to what the "
         "file held before that save" +
             rest},
        // The blank line that set the appended key apart stays.
        {"a key neither holds", "NEW", false, addLine, "A=1\nNODE_ENV=development\n\nU=9\n",
         " was edited after a save that did not finish; only its lines of NEW were removed" + rest},
        {"the old text is gone, nothing is changed", "NODE_ENV", false, keptGone,
         "A=1\nNODE_ENV=production\nU=9\n", ""},
        {"deleted after a save that reached the item", "NODE_ENV", true, deleted, std::nullopt,
         "The system keyring saved the change after all; " + (dir / "shop" / ".env").string() +
             ", which was deleted since, was left deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "shop");
        fs::remove_all(keptFolder);
        told.clear();
        dir.write("shop/.env", mine);
        const Uuid event = Uuid::random();
        ASSERT_TRUE(journal->begin(event, {{vault, {variable(c.key, "production")}, {}}}));
        journal->write();
        restart();
        c.meddle(*this);

        AppState loaded = item();
        loaded.vaults[0].variables = {variable("A", "1")};
        if (c.landed) {
            loaded.vaults[0].variables.push_back(variable(c.key, "production"));
            loaded.auditEvents.push_back(
                {event, AuditEvent::EventType::secretUpdated, currentDate(), "", {}});
        }
        EXPECT_TRUE(journal->settle(loaded, loaded));
        EXPECT_EQ(files::readRegularFileIfExists(path), c.fileAfter);
        EXPECT_EQ(allTold(), c.told.empty() ? "" : (c.landed ? "" : path.string()) + c.told + "\n");
        EXPECT_TRUE(journal->notes().empty());
        EXPECT_EQ(namesIn(keptFolder), std::set<std::string>{});
    }
}

// What an atomic write of the note's file or of its kept text left when the process ended before the rename
// goes with the settlement; nothing else that looks like it does: not another file's, not a link, a folder or
// a FIFO, not one whose writer still holds it, and not a name of another pattern.
TEST_F(SaveJournalTest, TheTemporaryFilesOfAWriteCutShortBeforeItsRenameGo) {
    dir.write("shop/.env", original);
    cutShort();
    // Killed before the rename: the file still holds its old text, so the settlement writes nothing.
    dir.write("shop/.env", original);
    const std::string kept = *namesIn(keptFolder).begin();
    const auto outside = dir.write("outside", "OUTSIDE=1\n");
    const std::vector<std::string> gone = {".env.quorvel-tmp-Ab3dE9", ".env.quorvel-tmp-000000"};
    for (const auto& name : gone)
        dir.write("shop/" + name, "A=2\n");
    dir.write("data/unfinished-saves/" + kept + ".quorvel-tmp-xYz123", original);
    const std::set<std::string> stay = {".env",
                                        "other.env.quorvel-tmp-Ab3dE9",
                                        ".env.quorvel-tmp-Ab3dE",
                                        ".env.quorvel-tmp-Ab3dE9.bak",
                                        "x.env.quorvel-tmp-Ab3dE9",
                                        ".env.quorvel-tmp-link00",
                                        ".env.quorvel-tmp-folder",
                                        ".env.quorvel-tmp-fifo00",
                                        ".env.quorvel-tmp-inUse0"};
    for (const auto& name : stay)
        if (name != ".env" && name.find("link") == std::string::npos &&
            name.find("folder") == std::string::npos && name.find("fifo") == std::string::npos)
            dir.write("shop/" + name, "A=2\n");
    fs::create_symlink(outside, dir / "shop" / ".env.quorvel-tmp-link00");
    fs::create_directory(dir / "shop" / ".env.quorvel-tmp-folder");
    ASSERT_EQ(::mkfifo((dir / "shop" / ".env.quorvel-tmp-fifo00").c_str(), 0600), 0);
    const int inUse = ::open((dir / "shop" / ".env.quorvel-tmp-inUse0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    journal->settle(item(), item());
    ::close(inUse);
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(namesIn(dir / "shop"), stay);
    EXPECT_EQ(namesIn(keptFolder), std::set<std::string>{});
    EXPECT_EQ(readFile(outside), "OUTSIDE=1\n");
    EXPECT_TRUE(journal->notes().empty());
}

// A note whose vault neither the item nor the state before knows may name any file: it undoes only a file its
// save wrote into a folder it made. Any other such note is kept with its kept text, said once, and changes
// nothing; one whose file still holds its old text has nothing to undo.
TEST_F(SaveJournalTest, ANoteOfAnUnknownVaultTouchesOnlyWhatItsSaveMade) {
    const auto victim = dir / "elsewhere" / ".env";
    struct Case {
        const char* name;
        std::function<void(SaveNote::File&)> edit;
        std::function<void(SaveJournalTest&)> meddle;
        std::optional<std::string> fileAfter;
        bool noteKept;
    };
    const auto none = [](SaveJournalTest&) {};
    const auto claimMade = [&](SaveNote::File& f) {
        f.existed = false;
        f.kept.reset();
        f.oldSha256.reset();
        f.createdFolders = {f.folder};
    };
    const std::vector<Case> cases = {
        {"its kept text over a file that holds what the note says the save wrote",
         [](SaveNote::File& f) { f.oldSha256 = sha256Hex("STOLEN=1\n"); }, none, "V=1\n", true},
        {"a file it claims to have made in a folder it did not make",
         [](SaveNote::File& f) {
             f.existed = false;
             f.kept.reset();
             f.oldSha256.reset();
         },
         none, "V=1\n", true},
        {"a file it made in a folder it made", claimMade, none, std::nullopt, false},
        {"a file it made in a folder it made, edited since", claimMade,
         [&](SaveJournalTest&) { std::ofstream(victim, std::ios::app) << "U=9\n"; }, "V=1\nU=9\n", true},
        {"a file that still holds its old text", [](SaveNote::File& f) { f.oldSha256 = sha256Hex("V=1\n"); },
         none, "V=1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "elsewhere");
        fs::remove_all(keptFolder);
        told.clear();
        dir.write("elsewhere/.env", "V=1\n");
        dir.write("shop/.env", original);
        journal = freshJournal();
        cutShort();
        SaveNotes notes = journal->notes();
        SaveNote::File& file = notes.notes.at(0).files.at(0);
        file.vaultID = Uuid::random();
        file.folder = (dir / "elsewhere").string();
        file.newSha256 = sha256Hex("V=1\n");
        c.edit(file);
        dir.write("data/unfinished-saves/" + *namesIn(keptFolder).begin(), "STOLEN=1\n");
        journal = freshJournal();
        journal->take(notes);
        c.meddle(*this);

        journal->settle(item(), item());
        journal->settle(item(), item());
        EXPECT_EQ(files::readRegularFileIfExists(victim), c.fileAfter);
        EXPECT_EQ(fs::exists(dir / "elsewhere"), c.fileAfter.has_value());
        EXPECT_EQ(journal->notes().notes.size(), c.noteKept ? 1u : 0u);
        if (c.noteKept) {
            EXPECT_EQ(allTold(),
                      "A save that did not finish had changed " + victim.string() +
                          ", which no vault that Quorvel knows tracks; its note was kept, and the file "
                          "was left as it is\n");
            EXPECT_EQ(namesIn(keptFolder).size(), 1u) << "nothing in the program's folder goes either";
        }
    }
}

// A save fails in this process while the user edits the file. A key the vault does not hold gets the user's
// own line back from the text before the save; a key whose line the user changed meanwhile keeps it; the
// user's other lines stay, and the notice says what was done.
TEST_F(SaveJournalInService, AFailedSaveMergesWithWhatTheUserDidWhileItWaited) {
    struct Case {
        const char* name;
        std::string key;
        std::function<std::string(std::string)> edit; // the file's text while the save waits
        std::string after;
        std::string told; // after the path and "; only its lines of "
    };
    const std::string rest = ", and every other line was left as it is";
    const std::vector<Case> cases = {
        {"a line added", "NODE_ENV", [](std::string text) { return text + "MINE=1\n"; },
         "A=1\nNODE_ENV=development\nMINE=1\n",
         "NODE_ENV were set back to what the file held before that save" + rest},
        {"the key's own line changed", "NODE_ENV",
         [](std::string text) { return text.replace(text.find("production"), 10, "staging") + "MINE=1\n"; },
         "A=1\nNODE_ENV=staging\nMINE=1\n", ""},
        {"a line added, a key the vault holds", "A", [](std::string text) { return text + "MINE=1\n"; },
         "A=1\nNODE_ENV=development\nMINE=1\n", "A were set back to what the system keyring holds" + rest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "shop");
        store = std::make_shared<MemoryStateStore>();
        unlocked();
        const EnvVault vault = addVault("shop");
        service->importVariables({makeVariable("A", "1")}, vault.id);
        const auto path = dir / "shop" / ".env";
        files::writeAtomically(path, "A=1\nNODE_ENV=development\n");
        service->takeNotice();
        store->failSaveState = [&] {
            const std::string edited = c.edit(readFile(path));
            std::ofstream(path, std::ios::trunc) << edited;
            return true;
        };
        EXPECT_THROW(service->setVariable(vault.id, c.key, "production", "project"), QuorvelError);
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(service->takeNotice(),
                  c.told.empty()
                      ? std::nullopt
                      : std::optional<std::string>(
                            path.string() +
                            " was changed while a save that did not finish waited; only its lines of " +
                            c.told));
    }
}
