#include "core/support/FileSystem.hpp"

#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::testing::readFile;
using quorvel::testing::TemporaryDirectory;

namespace {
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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicWrite, ModePolicyForReplacedFiles) {
    TemporaryDirectory dir;
    const auto target = dir.write("tracked.env", "old");
    ::chmod(target.c_str(), 0640);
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
    for (const auto& path :
         {dir / "link", dir / "fifo", dir / "folder", dir / "missing", std::filesystem::path("/dev/null")})
        EXPECT_THROW(files::readRegularFile(path), FileError) << path;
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
    EXPECT_THROW(files::readRegularFileIfExists(dir / "dangling"), FileError);
}
