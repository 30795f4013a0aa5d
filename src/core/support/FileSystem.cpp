#include "core/support/FileSystem.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvel::files {

namespace fs = std::filesystem;

void throwErrno(int error, std::string_view action, const fs::path& path) {
    throw FileError(std::error_code(error, std::generic_category()),
                    std::string(action) + " " + path.string() + " (" + std::strerror(error) + ").");
}

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void writeAll(int fd, std::string_view contents, const fs::path& path) {
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, "Could not write", path);
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

void writeAtomically(const fs::path& target, std::string_view contents, ModePolicy policy) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    mode_t mode = 0600;
    if (policy == ModePolicy::keepExisting) {
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            mode = existing.st_mode & 07777;
    }

    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file 0600, so the contents are never readable by others on the way.
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0)
        throwErrno(errno, "Could not write", target);
    const fs::path temporary = pattern;
    try {
        if (mode != 0600 && ::fchmod(fd.get(), mode) != 0)
            throwErrno(errno, "Could not write", target);
        writeAll(fd.get(), contents, target);
        if (::fsync(fd.get()) != 0)
            throwErrno(errno, "Could not write", target);
        if (::close(fd.release()) != 0)
            throwErrno(errno, "Could not write", target);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throwErrno(errno, "Could not write", target);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

void createPrivateDirectories(const fs::path& path) {
    fs::path current;
    for (const auto& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        throwErrno(errno, "Could not create the folder", current);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throwErrno(errno, "Could not create the folder", path);
    if (!S_ISDIR(info.st_mode))
        throwErrno(ENOTDIR, "Could not create the folder", path);
}

std::string readRegularFileAt(int dirFd, const char* name, const std::string& displayPath,
                              std::size_t maxSize) {
    // O_NONBLOCK keeps a FIFO from hanging the open; O_NOFOLLOW refuses a link.
    FileDescriptor fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 && errno == ELOOP)
        throw FileError(std::error_code(ELOOP, std::generic_category()),
                        "Could not read " + displayPath +
                            " (it is a symbolic link, which is never followed).");
    if (fd.get() < 0)
        throwErrno(errno, "Could not read", displayPath);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throwErrno(errno, "Could not read", displayPath);
    if (!S_ISREG(info.st_mode))
        throw FileError(std::make_error_code(std::errc::invalid_argument),
                        "Could not read " + displayPath + " (not a regular file).");
    if (static_cast<std::size_t>(info.st_size) > maxSize)
        throw FileError(std::make_error_code(std::errc::file_too_large),
                        "Could not read " + displayPath + " (larger than " + std::to_string(maxSize) +
                            " bytes).");
    std::string contents;
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t total = 0;
    for (;;) {
        if (total == contents.size()) {
            if (contents.size() >= maxSize + 1)
                break;
            contents.resize(std::min(maxSize + 1, contents.size() + 4096));
        }
        const ssize_t n = ::read(fd.get(), contents.data() + total, contents.size() - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, "Could not read", displayPath);
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    if (total > maxSize)
        throw FileError(std::make_error_code(std::errc::file_too_large),
                        "Could not read " + displayPath + " (larger than " + std::to_string(maxSize) +
                            " bytes).");
    contents.resize(total);
    return contents;
}

std::string readRegularFile(const fs::path& path, std::size_t maxSize) {
    return readRegularFileAt(AT_FDCWD, path.c_str(), path.string(), maxSize);
}

std::optional<std::string> readRegularFileIfExists(const fs::path& path, std::size_t maxSize) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno(errno, "Could not read", path);
    }
    return readRegularFile(path, maxSize);
}

EntryKind entryKind(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return EntryKind::missing;
    if (S_ISLNK(info.st_mode))
        return EntryKind::symlink;
    if (S_ISREG(info.st_mode))
        return EntryKind::regularFile;
    if (S_ISDIR(info.st_mode))
        return EntryKind::directory;
    return EntryKind::other;
}

} // namespace quorvel::files
