/*
 * Exercises the helpers that keep secret files safe on disk. Atomic writes go to a temporary file
 * in the target's folder, which is then renamed over the target; new files and folders get private
 * modes, and a link at the target is replaced rather than followed. Reads accept only regular
 * files, optionally capped in size, and report missing only when nothing is at the path. A
 * Directory handle keeps later reads, writes and removals in the folder it opened, even after that
 * folder's path is swapped. Each write first removes leftover temporary files that match one name
 * pattern and that no writer still locks.
 */
#include "core/support/FileSystem.hpp"

#include "support/TemporaryDirectory.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::testing::readFile;
using quorvel::testing::TemporaryDirectory;

namespace {
// Uses lstat so a link reports its own mode, not its target's; masking with 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file type. A failed lstat leaves info
// zeroed, so the result is then 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}
} // namespace

TEST(AtomicWrite, NewFilesArePrivateAndNoTemporaryIsLeft) {
    TemporaryDirectory dir;
    const auto target = dir / "out.env";
    files::writeAtomically(target, "A=1\n");
    EXPECT_EQ(readFile(target), "A=1\n");
    EXPECT_EQ(modeOf(target), 0600u);
    // Exactly one entry shows the temporary file was renamed onto the target, not left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicWrite, ModePolicyForReplacedFiles) {
    TemporaryDirectory dir;
    const auto target = dir.write("tracked.env", "old");
    ::chmod(target.c_str(), 0640);
    // keepExisting carries the replaced file's 0640 over to the new file; privateFile below sets
    // 0600 even though a file was already there.
    files::writeAtomically(target, "kept", files::ModePolicy::keepExisting);
    EXPECT_EQ(modeOf(target), 0640u);
    files::writeAtomically(target, "private", files::ModePolicy::privateFile);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(readFile(target), "private");
}

TEST(AtomicWrite, ReplacesALinkInsteadOfWritingThroughIt) {
    TemporaryDirectory dir;
    const auto victim = dir.write("victim", "untouched");
    const auto link = dir / "link.env";
    std::filesystem::create_symlink(victim, link);
    // The link entry itself is swapped for a regular file, so the file it pointed at keeps its
    // text.
    files::writeAtomically(link, "new");
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_EQ(files::entryKind(link), files::EntryKind::regularFile);
}

TEST(AtomicWrite, MissingFolderFailsWithThePath) {
    TemporaryDirectory dir;
    try {
        files::writeAtomically(dir / "missing" / "x", "A=1");
        FAIL();
    } catch (const FileError& error) {
        // The message names the path, checked by its tail because the temporary folder's prefix
        // varies.
        EXPECT_NE(std::string(error.what()).find("missing/x"), std::string::npos);
    }
}

TEST(PrivateDirectories, NewFoldersAre0700) {
    TemporaryDirectory dir;
    files::createPrivateDirectories(dir / "a" / "b");
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a" / "b"), 0700u);
    files::createPrivateDirectories(dir / "a" / "b"); // existing is fine
    dir.write("file", "");
    // A regular file where a folder is wanted throws instead of passing as existing.
    EXPECT_THROW(files::createPrivateDirectories(dir / "file"), FileError);
}

TEST(ReadRegularFile, RefusesAnythingButARegularFile) {
    TemporaryDirectory dir;
    const auto file = dir.write(".env", "A=1\n");
    EXPECT_EQ(files::readRegularFile(file), "A=1\n");

    std::filesystem::create_symlink(file, dir / "link");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    std::filesystem::create_directory(dir / "folder");
    dir.write("big", std::string(100, 'x'));
    // The link, the FIFO, the folder, the absent path and /dev/null, a character device, each
    // throw.
    for (const auto& path :
         {dir / "link", dir / "fifo", dir / "folder", dir / "missing", std::filesystem::path("/dev/null")})
        EXPECT_THROW(files::readRegularFile(path), FileError) << path;
    // The second argument is a size cap that includes its bound: 100 bytes against 99 throws,
    // against 100 reads in full.
    EXPECT_THROW(files::readRegularFile(dir / "big", 99), FileError);
    EXPECT_EQ(files::readRegularFile(dir / "big", 100).size(), 100u);
}

TEST(ReadRegularFile, OnlyNothingAtThePathReadsAsMissing) {
    TemporaryDirectory dir;
    const auto file = dir.write("state.json", "{}");
    EXPECT_EQ(files::readRegularFileIfExists(dir / "absent.json"), std::nullopt);
    EXPECT_EQ(files::readRegularFileIfExists(file), "{}");
    // A path through a file cannot be looked at: an error, never "missing".
    EXPECT_THROW(files::readRegularFileIfExists(file / "below"), FileError);
    std::filesystem::create_symlink(dir / "absent.json", dir / "dangling");
    // A dangling link is something at the path, so it throws rather than reading as missing.
    EXPECT_THROW(files::readRegularFileIfExists(dir / "dangling"), FileError);
}

TEST(AtomicWrite, TemporaryFileNamesHaveOnePattern) {
    // The pattern is a non-empty target name, then .quorvel-tmp-, then exactly six letters or
    // digits and nothing more.
    const std::vector<std::pair<std::string, bool>> cases = {
        {".env.quorvel-tmp-Ab3dE9", true},
        {"vault-metadata.json.quorvel-tmp-000000", true},
        {".quorvel-tmp-Ab3dE9", false},         // no target name before it
        {".env.quorvel-tmp-Ab3dE", false},      // five letters
        {".env.quorvel-tmp-Ab3dE9x", false},    // seven
        {".env.quorvel-tmp-Ab3-E9", false},     // not a letter or digit
        {".env.quorvel-tmp-Ab3dE9.bak", false}, // something after it
        {"..env.Ab3dE9", false},                // the old form is not ours to remove
        {".env", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(files::isTemporaryFileName(name), expected) << name;
}

// What a crash left behind is removed at the next write there; anything else, even a close look-alike,
// a link or a folder with the name, or a temporary file whose writer still holds it, stays.
TEST(AtomicWrite, StaleTemporaryFilesAreRemovedAtTheNextWriteAndNothingElse) {
    TemporaryDirectory dir;
    const auto stale = dir.write(".env.quorvel-tmp-Ab3dE9", "SECRET=left behind\n");
    const auto otherTarget = dir.write("out.env.quorvel-tmp-000000", "SECRET=left behind\n");
    const std::vector<std::filesystem::path> kept = {
        dir.write(".env.quorvel-tmp-Ab3dE9.bak", "x"),
        dir.write("..env.Ab3dE9", "x"),
        dir.write(".env.local", "x"),
    };
    std::filesystem::create_directory(dir / "folder.quorvel-tmp-AAAAAA");
    std::filesystem::create_symlink(stale, dir / "link.quorvel-tmp-BBBBBB");
    const auto live = dir.write("live.env.quorvel-tmp-CCCCCC", "in progress");
    // Holding an exclusive flock on this file marks it as still being written, so the cleanup must
    // leave it.
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    // One write to .env also clears the stale temporary file of another target, out.env, but
    // leaves the folder, the link and the locked file.
    files::writeAtomically(dir / ".env", "A=1\n");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(otherTarget));
    for (const auto& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.quorvel-tmp-AAAAAA"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.quorvel-tmp-BBBBBB"));
    EXPECT_TRUE(std::filesystem::exists(live));
    ::close(liveFd);
    EXPECT_EQ(readFile(dir / ".env"), "A=1\n");
}

// Removing the temporary files of one target leaves those of every other target, and what only looks like
// one. The hook before the rename sees the whole text in the temporary file and the old one at the target.
TEST(AtomicWrite, TheTemporaryFilesOfOneTargetGoAndTheHookRunsBeforeTheRename) {
    TemporaryDirectory dir;
    const auto mine = dir.write(".env.quorvel-tmp-Ab3dE9", "SECRET=left behind\n");
    const std::vector<std::filesystem::path> kept = {
        dir.write("x.env.quorvel-tmp-Ab3dE9", "x"),
        dir.write(".env.local.quorvel-tmp-Ab3dE9", "x"),
        dir.write("env.quorvel-tmp-Ab3dE9", "x"),
        dir.write(".env.quorvel-tmp-Ab3dE9.bak", "x"),
    };
    const auto folder = files::Directory::open(dir.path(), files::Directory::Links::refuse);
    // Unlike the cleanup inside a write, this call removes only temporary files named after .env
    // itself, so the x.env, env and .env.local ones stay.
    files::removeStaleTemporaryFilesOf(folder, ".env");
    EXPECT_FALSE(std::filesystem::exists(mine));
    for (const auto& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;

    dir.write("out", "OLD\n");
    std::vector<std::string> seen;
    // The hook reads every out.quorvel-tmp- file and then out, so seeing NEW then OLD proves the
    // temporary file is complete and the target still old when the hook runs.
    files::writeAtomicallyAt(folder, "out", "NEW\n", files::ModePolicy::privateFile, [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("out.quorvel-tmp-"))
                seen.push_back(readFile(entry.path()));
        seen.push_back(readFile(dir / "out"));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"NEW\n", "OLD\n"}));
    EXPECT_EQ(readFile(dir / "out"), "NEW\n");
}

TEST(AtomicWrite, AFailedWriteLeavesNoTemporaryFile) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "target" / "inside"); // a folder that cannot be replaced
    EXPECT_THROW(files::writeAtomically(dir / "target", "A=1\n"), FileError);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Only target remains, so whatever temporary file the failed write made was removed before the
    // error left.
    EXPECT_EQ(names, std::vector<std::string>{"target"});
}

TEST(AtomicWrite, ThroughAnOpenFolderTheFolderCannotBeSwapped) {
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir / "project");
    std::filesystem::create_directory(dir / "elsewhere");
    const auto folder = files::Directory::open(dir / "project", files::Directory::Links::refuse);
    // After the handle is opened, the folder is moved and a link to elsewhere takes its name;
    // writes through the handle still land in the moved folder.
    std::filesystem::rename(dir / "project", dir / "moved");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "project");
    files::writeAtomicallyAt(folder, ".env", "A=1\n", files::ModePolicy::privateFile);
    EXPECT_EQ(readFile(dir / "moved" / ".env"), "A=1\n");
    EXPECT_EQ(files::readRegularFileIfExistsAt(folder, ".env"), "A=1\n");
    EXPECT_EQ(files::readRegularFileIfExistsAt(folder, "absent"), std::nullopt);
    files::removeFileAt(folder, ".env");
    files::removeFileAt(folder, ".env"); // nothing there is no error
    EXPECT_FALSE(std::filesystem::exists(dir / "moved" / ".env"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / ".env"));

    // A folder that is a link is refused when asked, followed otherwise.
    EXPECT_THROW(files::Directory::open(dir / "project", files::Directory::Links::refuse), FileError);
    // Following a link keeps the path as given, not the resolved elsewhere.
    EXPECT_EQ(files::Directory::open(dir / "project", files::Directory::Links::follow).path(),
              dir / "project");
}

// A writer killed mid-write leaves its temporary file under the one pattern, and the next write removes it.
TEST(AtomicWrite, WhatAKilledWriterLeavesIsRemovedByTheNextWrite) {
    TemporaryDirectory dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child does the doomed write so the test process survives the signal.
    if (child == 0) {
        // Past ten bytes the file size limit kills the process, as a crash in the middle of the write.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; core
        // dumps are disabled first so no core file is produced.
        const rlimit tenBytes{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &tenBytes);
        files::writeAtomically(dir / ".env", std::string(100, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // The target never got written, so the single leftover must be the killed writer's temporary
    // file.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".env.quorvel-tmp-")) << left[0];
    EXPECT_TRUE(files::isTemporaryFileName(left[0])) << left[0];

    // A dead process holds no flock, so this write treats the leftover as stale and removes it.
    files::writeAtomically(dir / ".env", "A=1\n");
    left.clear();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{".env"});
}
