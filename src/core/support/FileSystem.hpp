#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace quorvel {

// A file operation that failed; what() is a readable sentence naming the path.
class FileError : public std::system_error {
public:
    FileError(std::error_code code, std::string sentence)
        : std::system_error(code, sentence), sentence_(std::move(sentence)) {}
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    std::string sentence_;
};

namespace files {

// Dotenv files larger than this are not read.
inline constexpr std::size_t maxTextFileSize = 4 * 1024 * 1024;

enum class ModePolicy {
    privateFile,  // 0600, also when replacing a file with another mode
    keepExisting, // the replaced file's mode; 0600 for a new file
};

// An open folder. Files below it are reached through the handle, so a folder that is swapped for a link
// after the open cannot redirect a read or a write.
class Directory {
public:
    enum class Links {
        follow, // a link at the folder's own path leads to its target
        refuse, // a link at the folder's own path is an error
    };
    static Directory open(const std::filesystem::path& path, Links links);

    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();

    int fd() const { return fd_; }
    // The path it was opened with, for messages.
    const std::filesystem::path& path() const { return path_; }

private:
    Directory(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::filesystem::path path_;
};

// Temporary files of atomic writes are named "<target name>.quorvel-tmp-XXXXXX" (six letters or digits):
// they begin like the target, so an ignore rule for the target's name pattern (".env*") covers them.
inline constexpr std::string_view temporaryFileMarker = ".quorvel-tmp-";
bool isTemporaryFileName(std::string_view name);

// Writes through a temporary file in the same folder, created with its final mode, then renamed over
// the target. A link at the target is replaced, never followed. Temporary files that earlier writes left
// behind in the folder (their writer is gone) are removed first; nothing else is ever removed.
// `beforeRename` runs once the temporary file holds the text, before it takes the target's name.
void writeAtomically(const std::filesystem::path& target, std::string_view contents,
                     ModePolicy policy = ModePolicy::privateFile);
void writeAtomicallyAt(const Directory& folder, const std::string& name, std::string_view contents,
                       ModePolicy policy, const std::function<void()>& beforeRename = {});
// Removes the temporary files whose writer is gone: only regular files of this user with the writer's
// name pattern, never through a link. With `target`, only those of that target's name.
void removeStaleTemporaryFiles(const Directory& folder);
void removeStaleTemporaryFilesOf(const Directory& folder, std::string_view target);

// Creates the missing folders of `path`, each new one with mode 0700.
void createPrivateDirectories(const std::filesystem::path& path);

// Reads a regular file without following a link at its last component and without blocking;
// anything else (a link, a FIFO, a device, a folder, a file over `maxSize`) fails with a FileError.
// `dirFd` may be AT_FDCWD; `displayPath` names the file in messages.
std::string readRegularFileAt(int dirFd, const char* name, const std::string& displayPath,
                              std::size_t maxSize = maxTextFileSize);
std::string readRegularFile(const std::filesystem::path& path, std::size_t maxSize = maxTextFileSize);
// As readRegularFile, but nullopt when nothing is at the path. Any other failure to look (a folder that
// cannot be searched, a path through a file) is an error, never "missing": a caller could write over it.
std::optional<std::string> readRegularFileIfExists(const std::filesystem::path& path,
                                                   std::size_t maxSize = maxTextFileSize);
std::optional<std::string> readRegularFileIfExistsAt(const Directory& folder, const std::string& name,
                                                     std::size_t maxSize = maxTextFileSize);
// Removes a file of the folder; nothing there is no error.
void removeFileAt(const Directory& folder, const std::string& name);

// The link-aware kind of what stands at `path`, without following a link there.
enum class EntryKind { missing, regularFile, directory, symlink, other };
EntryKind entryKind(const std::filesystem::path& path);
EntryKind entryKindAt(const Directory& folder, const std::string& name);

[[noreturn]] void throwErrno(int error, std::string_view action, const std::filesystem::path& path);

} // namespace files
} // namespace quorvel
