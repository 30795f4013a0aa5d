/*
 * Exercises the two file-backed stores: FileStateStore, which keeps the whole state in one
 * pretty-printed JSON file beside a companion notes file, and FileAuthorizationGrantStore, which
 * keeps approval grants as a JSON array. Each test works in a fresh TemporaryDirectory and checks
 * the files themselves: permission bits through stat, key order through a recursive walk, and
 * exact bytes before and after a failing call. The tests pin down four rules. Reading never
 * creates folders. A path that exists but cannot be read fails instead of reading as empty. A
 * failed write leaves the old file as it was. Error messages name the JSON member at fault but
 * never the stored value.
 */
#include "core/model/AppStateJson.hpp"
#include "core/model/ApprovalJson.hpp"
#include "core/storage/FileAuthorizationGrantStore.hpp"
#include "core/storage/FileStateStore.hpp"
#include "core/support/FileSystem.hpp"
#include "support/ExpectThrow.hpp"
#include "support/TemporaryDirectory.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorvel;
using quorvel::testing::readFile;
using quorvel::testing::TemporaryDirectory;
using quorvel::testing::thrownMessage;
using quorvel::testing::throwsError;
namespace fs = std::filesystem;

namespace {

// Whole seconds, so that a save and load, which drop fractions of a second (see
// RoundTripKeepsWholeSeconds), still compare equal to it.
const Date when = makeUtcDate(2026, 3, 4, 9, 5, 7);
// One fixed id shared by the vault variable, the secret record and the project-secret use, so the
// three records point at one another; the grant tests reuse it as the subject's variable.
const Uuid variableId = *Uuid::parse("22222222-2222-4222-8222-222222222222");

AppState makeSampleState() {
    AppState state;
    // The value "s3cr3t value" is what later tests search the written text for, to tell the full
    // state from its redacted metadata.
    state.vaults.push_back({Uuid::random(),
                            "shop",
                            "/home/dev/shop",
                            ".env",
                            {{variableId, "API_TOKEN", "s3cr3t value", "project", when}},
                            when});
    state.secrets.push_back({variableId, "API_TOKEN", "s3cr3t value", "project", "ab12", std::nullopt, when});
    state.projectSecretUses.push_back(
        {Uuid::random(), "/home/dev/shop", ".env", "API_TOKEN", variableId, when, when});
    // The metadata pairs are given out of order ("b" before "a"), so the sorted-key check on the
    // written file has something that must be reordered.
    state.auditEvents.push_back(
        {Uuid::random(), AuditEvent::EventType::approval, when, "Approved", {{"b", "2"}, {"a", "1"}}});
    return state;
}

// The same state on every call.
const AppState& sampleState() {
    // A function-local static built once, so Uuid::random() runs only once and every saved state
    // compares equal to every later call's expected state.
    static const AppState state = makeSampleState();
    return state;
}

// Returns permission bits only (mask 0777), for comparison with 0700 and 0600; stat follows links.
// A failing stat is recorded as a test failure naming the path, and the zeroed struct then yields
// mode 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Every object's member names appear in ascending order.
void expectSortedKeys(const nlohmann::json& value) {
    if (value.is_object()) {
        // Starts empty, so any non-empty first name passes; the strict comparison also fails on a
        // repeated name.
        std::string previous;
        for (const auto& [name, member] : value.items()) {
            EXPECT_LT(previous, name);
            previous = name;
            // Recurses into every member and, below, every array element, so objects nested at any
            // depth are checked too.
            expectSortedKeys(member);
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            expectSortedKeys(element);
    }
}

} // namespace

// A missing file under missing folders counts as the empty state for both loads, and neither load
// may create the folders on the way to it.
TEST(FileStateStore, MissingFileIsTheEmptyStateAndCreatesNothing) {
    TemporaryDirectory dir;
    FileStateStore store(dir / "not" / "there" / "state.json");
    EXPECT_EQ(store.loadState(), AppState{});
    EXPECT_EQ(store.loadMetadata(), AppState{});
    EXPECT_FALSE(fs::exists(dir / "not"));
}

TEST(FileStateStore, SaveCreatesPrivateFoldersAndFile) {
    TemporaryDirectory dir;
    const fs::path path = dir / "a" / "b" / "state.json";
    FileStateStore store(path);
    store.saveState(sampleState());
    // Both folders the save had to create get 0700 and the file 0600, and the saved state reads
    // back unchanged.
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a" / "b"), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(store.loadState(), sampleState());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a" / "b"), fs::directory_iterator()), 1);
}

TEST(FileStateStore, RelativePathInTheCurrentFolder) {
    TemporaryDirectory dir;
    const fs::path previous = fs::current_path();
    // The relative path resolves against the process's current folder, so the test moves into the
    // temporary folder and moves back at the end.
    fs::current_path(dir.path());
    FileStateStore store("state.json");
    store.saveState(sampleState());
    EXPECT_EQ(store.loadState(), sampleState());
    fs::current_path(previous);
}

TEST(FileStateStore, RoundTripKeepsWholeSeconds) {
    TemporaryDirectory dir;
    FileStateStore store(dir / "state.json");
    AppState state = sampleState();
    // Example: updatedAt is set 999 ms past when; after save and load it reads back as exactly
    // when, so fractions are cut off, not rounded (rounding would give the next second).
    state.vaults[0].updatedAt = when + std::chrono::milliseconds(999);
    store.saveState(state);
    const AppState read = store.loadState();
    EXPECT_EQ(read.vaults[0].updatedAt, when);
    // With the cut-off time put back, every other member must survive the round trip unchanged.
    state.vaults[0].updatedAt = when;
    EXPECT_EQ(read, state);
}

TEST(FileStateStore, PrettyPrintedWithSortedKeys) {
    TemporaryDirectory dir;
    FileStateStore store(dir / "state.json");
    store.saveState(sampleState());
    const std::string text = readFile(store.path());
    // More than ten line breaks tells the pretty layout apart from a compact one-line dump.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 10);
    const auto document = nlohmann::json::parse(text);
    expectSortedKeys(document);
    // The four top-level members must appear in the text itself in alphabetical order:
    // auditEvents, projectSecretUses, secrets, vaults.
    const auto a = text.find("\"auditEvents\""), p = text.find("\"projectSecretUses\""),
               s = text.find("\"secrets\""), v = text.find("\"vaults\"");
    EXPECT_LT(a, p);
    EXPECT_LT(p, s);
    EXPECT_LT(s, v);
    // The full state: values and secret records included.
    EXPECT_NE(text.find("s3cr3t value"), std::string::npos);
}

// loadMetadata reads the same file as loadState and returns its redacted form, while saveMetadata
// on this store writes nothing at all.
TEST(FileStateStore, MetadataIsTheRedactedFullStateAndIsNeverWritten) {
    TemporaryDirectory dir;
    FileStateStore store(dir / "state.json");
    store.saveState(sampleState());
    const std::string before = readFile(store.path());

    const AppState metadata = store.loadMetadata();
    EXPECT_EQ(metadata, sampleState().redactedForMetadata());
    ASSERT_EQ(metadata.vaults.size(), 1u);
    // Redaction keeps the variable but blanks its value, and drops every secret record.
    EXPECT_EQ(metadata.vaults[0].variables[0].value, "");
    EXPECT_TRUE(metadata.secrets.empty());

    AppState other;
    other.vaults.push_back({Uuid::random(), "other", "/x", std::nullopt, {}, when});
    store.saveMetadata(other);
    // The other state differs from what is on disk, so identical bytes show the metadata save did
    // not write.
    EXPECT_EQ(readFile(store.path()), before);

    // Without a file the metadata write still creates nothing.
    FileStateStore empty(dir / "none" / "state.json");
    empty.saveMetadata(other);
    // Even with no file and no folders, saveMetadata creates no folder.
    EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST(FileStateStore, DamagedFileNamesTheMemberNeverTheValue) {
    TemporaryDirectory dir;
    // The invalid id and the name both contain the marker text, so the message must name the path
    // document.vaults[0].id without quoting either value.
    const fs::path path = dir.write("state.json", R"({"vaults":[{"name":"s3cr3t","id":"s3cr3t-id"}]})");
    FileStateStore store(path);
    const std::string message = thrownMessage<JsonDecodingError>([&] { store.loadState(); });
    EXPECT_NE(message.find("document.vaults[0].id is not a valid UUID"), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
    // loadMetadata decodes the same file, so it fails with the same error kind.
    EXPECT_THROW(store.loadMetadata(), JsonDecodingError);

    // Text that is not JSON at all is also a JsonDecodingError, not a FileError.
    dir.write("broken.json", R"({"vaults": [s3cr3t)");
    EXPECT_THROW(FileStateStore(dir / "broken.json").loadState(), JsonDecodingError);
}

// Each of the three paths exists in some form, yet none can be read as a file, and each must raise
// FileError rather than read as the empty state.
TEST(FileStateStore, UnreadablePathsFailInsteadOfReadingAsEmpty) {
    TemporaryDirectory dir;
    fs::create_directory(dir / "folder");
    EXPECT_THROW(FileStateStore(dir / "folder").loadState(), FileError);

    dir.write("plain", "x");
    // A path through a file is not a missing file.
    EXPECT_THROW(FileStateStore(dir / "plain" / "state.json").loadState(), FileError);

    // The link points at a file that is never created, so only the link itself exists.
    fs::create_symlink(dir / "nowhere.json", dir / "dangling.json");
    EXPECT_THROW(FileStateStore(dir / "dangling.json").loadState(), FileError);
}

TEST(FileStateStore, FailedSaveLeavesTheOldFile) {
    TemporaryDirectory dir;
    dir.write("plain", "x");
    // The path runs through the regular file "plain", so creating the folder "sub" fails with the
    // system's "Not a directory" text quoted in the message.
    FileStateStore blocked(dir / "plain" / "sub" / "state.json");
    EXPECT_TRUE(throwsError<FileError>([&] { blocked.saveState(sampleState()); },
                                       "Could not create the folder " + (dir / "plain" / "sub").string() +
                                           " (Not a directory)."));
    // The failure comes before any write, so the file in the way keeps its one byte.
    EXPECT_EQ(readFile(dir / "plain"), "x");

    // A folder standing at the path cannot be replaced: the folder and its contents stay.
    fs::create_directory(dir / "state.json");
    dir.write("state.json/keep", "kept");
    EXPECT_THROW(FileStateStore(dir / "state.json").saveState(sampleState()), FileError);
    EXPECT_EQ(readFile(dir / "state.json" / "keep"), "kept");
}

// For grants, a missing file is an empty list, no grant is valid, and checking creates no folder.
TEST(FileAuthorizationGrantStore, MissingFileHasNoGrants) {
    TemporaryDirectory dir;
    FileAuthorizationGrantStore store(dir / "sub" / "grants.json");
    EXPECT_TRUE(store.loadGrants().empty());
    EXPECT_FALSE(store.hasValidGrant(ApprovalCapability::readSecrets, when));
    EXPECT_FALSE(fs::exists(dir / "sub"));
}

TEST(FileAuthorizationGrantStore, EmptyListIsAnEmptyArray) {
    TemporaryDirectory dir;
    FileAuthorizationGrantStore store(dir / "sub" / "grants.json");
    // An empty list is written as exactly "[]" with no line breaks, in a newly created 0700 folder
    // with a 0600 file.
    store.saveGrants({});
    EXPECT_EQ(readFile(store.path()), "[]");
    EXPECT_EQ(modeOf(store.path()), 0600u);
    EXPECT_EQ(modeOf(dir / "sub"), 0700u);
    EXPECT_TRUE(store.loadGrants().empty());
}

TEST(FileAuthorizationGrantStore, ApproveAndReadBack) {
    TemporaryDirectory dir;
    FileAuthorizationGrantStore store(dir / "grants.json");
    // The subject lists its keys B then A and pads the client name with spaces; the later query
    // lists A, B and gives "cli" unpadded.
    const ApprovalSubject subject(
        ApprovalCapability::writeSecrets, variableId, std::vector<std::string>{"B", "A"},
        ApprovalDestination::file("/tmp/out.env"), std::string(" cli "), std::string("export"));
    // A grant for 3600 seconds; the next line adds a 60-second readSecrets grant, kept after it in
    // the file.
    const AuthorizationGrant approved = store.approve(ApprovalRequest{subject, 3600}, when);
    store.approve(ApprovalCapability::readSecrets, 60, when);

    const auto grants = store.loadGrants();
    ASSERT_EQ(grants.size(), 2u);
    // Grants come back in the order they were approved.
    EXPECT_EQ(grants[0], approved);
    // At 3599 s the 60-second grant has long lapsed, so only the writeSecrets grant can answer
    // this readSecrets query, and the test expects it to.
    EXPECT_TRUE(store.hasValidGrant(
        ApprovalSubject(ApprovalCapability::readSecrets, variableId, std::vector<std::string>{"A", "B"},
                        ApprovalDestination::file("/tmp/out.env"), std::string("cli"), std::string("export")),
        when + std::chrono::seconds(3599)));
    // At exactly 60 s the readSecrets grant no longer counts, and the scoped writeSecrets grant
    // does not answer a query carrying only a capability.
    EXPECT_FALSE(store.hasValidGrant(ApprovalCapability::readSecrets, when + std::chrono::seconds(60)));

    const std::string text = readFile(store.path());
    // Unlike the empty array, a non-empty list is pretty-printed over several lines with sorted
    // keys.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 5);
    expectSortedKeys(nlohmann::json::parse(text));

    // Revoking leaves the file in place, holding an empty array.
    store.revokeAllGrants();
    EXPECT_EQ(readFile(store.path()), "[]");
}

// The unknown capability makes every call that reads the grants throw, and approve, which must
// read before it writes, leaves the damaged bytes as they were.
TEST(FileAuthorizationGrantStore, DamagedFileIsNeverOverwritten) {
    TemporaryDirectory dir;
    const std::string damaged =
        R"([{"subject":{"capability":"s3cr3t"},"approvedAt":"2026-03-04T09:05:07Z","expiresAt":"2026-03-04T10:05:07Z"}])";
    const fs::path path = dir.write("grants.json", damaged);
    FileAuthorizationGrantStore store(path);

    const std::string message = thrownMessage<JsonDecodingError>([&] { store.loadGrants(); });
    // The message gives the path document[0].subject.capability but not the rejected value.
    EXPECT_NE(message.find("document[0].subject.capability is not a known capability"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
    EXPECT_THROW(store.validGrants(when), JsonDecodingError);
    EXPECT_THROW(store.hasValidGrant(ApprovalCapability::readSecrets, when), JsonDecodingError);
    EXPECT_THROW(store.approve(ApprovalCapability::readSecrets, 60, when), JsonDecodingError);
    EXPECT_EQ(readFile(path), damaged);

    // A path that cannot be read is not a missing file either, so approving writes nothing.
    dir.write("plain", "x");
    FileAuthorizationGrantStore through(dir / "plain" / "grants.json");
    // The path runs through a regular file, so approve fails with FileError instead of starting
    // from an empty list and writing.
    EXPECT_THROW(through.approve(ApprovalCapability::readSecrets, 60, when), FileError);
    EXPECT_EQ(readFile(dir / "plain"), "x");
}

// A notes file that is empty, cut short, or no file at all (a link, a FIFO, a folder) is set aside under a
// name of its own and said with both paths, so that the service over the store still starts; what it held
// stays for whoever wants to look, and a link is moved itself, never what it points to.
TEST(FileStateStore, ADamagedNotesFileIsSetAsideAndSaid) {
    // make builds the damaged notes entry at the given path; problem is a phrase the set-aside
    // sentence must contain.
    struct Case {
        const char* name;
        std::function<void(const TemporaryDirectory&, const fs::path&)> make;
        std::string problem;
    };
    // Wraps the text contents into a maker that writes them as the notes file; the maker does not
    // use the path argument, because write takes the name relative to the folder.
    const auto text = [](std::string contents) {
        return [contents](const TemporaryDirectory& dir, const fs::path&) {
            dir.write("state.json.notes", contents);
        };
    };
    const std::vector<Case> cases{
        {"empty", text(""), "not valid JSON"},
        {"cut short", text("[{\"format\":\"2\",\"eventID\":"), "not valid JSON"},
        {"not UTF-8", text("[\"\xff\"]"), "not valid UTF-8"},
        {"a link",
         [](const TemporaryDirectory& dir, const fs::path& notes) {
             // The link's target holds a valid empty list, so the link must be refused for being a
             // link, not for what it points to.
             dir.write("elsewhere.json", "[]");
             fs::create_symlink(dir / "elsewhere.json", notes);
         },
         "symbolic link"},
        {"a FIFO", [](const TemporaryDirectory&, const fs::path& notes) { ::mkfifo(notes.c_str(), 0600); },
         "not a regular file"},
        {"a folder", [](const TemporaryDirectory&, const fs::path& notes) { fs::create_directory(notes); },
         "Could not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        FileStateStore store(dir / "state.json");
        const auto notes = dir / "state.json.notes";
        c.make(dir, notes);
        // Records the entry's own type (symlink_status does not follow links) before loading; the
        // moved entry must have the same type, showing it was renamed rather than copied or
        // followed.
        const auto kind = fs::symlink_status(notes).type();
        // A damaged notes file yields no notes and no unreadable entries, only one set-aside
        // sentence.
        const SaveNotes read = store.loadSaveNotes();
        EXPECT_TRUE(read.notes.empty());
        EXPECT_TRUE(read.unreadable.empty());
        ASSERT_EQ(read.setAside.size(), 1u);
        // symlink_status, so a dangling link left at the old name would still count as present.
        EXPECT_FALSE(fs::exists(fs::symlink_status(notes)));
        std::vector<fs::path> aside;
        // The set-aside name is the notes name plus ".unreadable-" and a suffix the test does not
        // fix, so the folder is searched for it.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("state.json.notes.unreadable-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), kind);
        if (kind == fs::file_type::symlink) {
            // For the link case, the file it pointed to keeps its contents.
            EXPECT_EQ(readFile(dir / "elsewhere.json"), "[]");
        }
        // The sentence must give the old path, a phrase naming the problem, and the new path.
        const std::string& said = read.setAside[0];
        EXPECT_TRUE(said.starts_with("The notes file " + notes.string() +
                                     " of saves that did not finish could not be read ("))
            << said;
        EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        EXPECT_NE(said.find("; it was set aside as " + aside[0].string() +
                            ", and the dotenv files it may name were left as they are"),
                  std::string::npos)
            << said;
        // A second load finds no notes file, so the sentence is given only once.
        EXPECT_TRUE(store.loadSaveNotes().empty()) << "said once";
    }
}
