/*
 * Implements the file primitives the stores rely on, working through open folder handles and *at
 * calls. An atomic write creates a locked 0600 temporary beside the target, writes it, fsyncs it,
 * renames it over the target and then syncs the folder. Because each temporary carries a lock, a
 * later clean-up can tell an abandoned temporary from one still being written. Reads refuse links,
 * FIFOs and devices, and keep their size cap even when a file grows during the read. Failures are
 * raised as FileError with the errno and a sentence naming the path.
 */
#include "core/support/FileSystem.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvel::files {

namespace fs = std::filesystem;

// generic_category lets the code compare equal to std::errc values; strerror supplies the reason
// shown in the sentence.
void throwErrno(int error, std::string_view action, const fs::path& path) {
    throw FileError(std::error_code(error, std::generic_category()),
                    std::string(action) + " " + path.string() + " (" + std::strerror(error) + ").");
}

namespace {

// Closes its descriptor on every way out, throws included. release() hands the descriptor on and
// leaves -1, so the destructor then does nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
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

// write may take fewer bytes than asked, so this loops until everything is written and retries an
// interrupted call.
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

// With refuse, O_NOFOLLOW makes a link at the folder's path fail with ELOOP or ENOTDIR. lstat then
// confirms that it is a link so the message can say so; every other failure keeps its own errno.
Directory Directory::open(const fs::path& path, Links links) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (links == Links::refuse && (error == ELOOP || error == ENOTDIR) &&
            ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            throw FileError(std::error_code(ELOOP, std::generic_category()),
                            "Could not open the folder " + path.string() +
                                " (it is a symbolic link, which is never followed).");
        throwErrno(error, "Could not open the folder", path);
    }
    return Directory(fd, path);
}

Directory::Directory(Directory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

// The old descriptor is closed before the other's is taken. The self check keeps a self-move from
// closing the descriptor being kept.
Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Directory::~Directory() {
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

constexpr std::size_t temporarySuffixLength = 6;

bool isSuffixCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Appends the marker and six random letters or digits, so ".env" becomes something like
// ".env.quorvel-tmp-aZ3k9Q". The generator is thread_local, so threads never share its state.
std::string temporaryName(const std::string& name) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string out = name;
    out += temporaryFileMarker;
    for (std::size_t i = 0; i < temporarySuffixLength; ++i)
        out += alphabet[pick(generator)];
    return out;
}

// Only a single name is accepted, because it is joined to a folder handle. An empty name, ".",
// "..", or a name with a slash would point somewhere else.
void requireFileName(const std::string& name, const fs::path& display) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw FileError(std::make_error_code(std::errc::invalid_argument),
                        "Could not write " + display.string() + " (not a file name).");
}

// Creates the temporary file, 0600 and locked for as long as it lives: a lock that nobody holds marks a
// temporary file whose writer is gone.
FileDescriptor createTemporaryFile(const Directory& folder, const std::string& name, std::string& temporary,
                                   const fs::path& display) {
    // O_EXCL guarantees the name is new. On EEXIST a fresh suffix is drawn and the loop tries
    // again.
    for (;;) {
        temporary = temporaryName(name);
        FileDescriptor fd(::openat(folder.fd(), temporary.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            throwErrno(errno, "Could not write", display);
        }
        // If the lock cannot be taken, the new file is unlinked before throwing, so it is not left
        // behind.
        if (::flock(fd.get(), LOCK_EX) != 0) {
            const int error = errno;
            ::unlinkat(folder.fd(), temporary.c_str(), 0);
            throwErrno(error, "Could not write", display);
        }
        // Another writer's clean-up may have taken it between the create and the lock.
        struct stat info {};
        // A link count of 0 means a clean-up unlinked the file between the create and the lock.
        // The descriptor is then closed as fd goes out of scope, and a new name is tried.
        if (::fstat(fd.get(), &info) == 0 && info.st_nlink > 0)
            return fd;
    }
}

} // namespace

// The name must end in the marker plus exactly six letters or digits and have something before
// them. ".quorvel-tmp-ABCDEF" alone is refused; ".env.quorvel-tmp-ABCDEF" is accepted.
bool isTemporaryFileName(std::string_view name) {
    const std::size_t tail = temporaryFileMarker.size() + temporarySuffixLength;
    if (name.size() <= tail)
        return false;
    const std::string_view end = name.substr(name.size() - tail);
    return end.starts_with(temporaryFileMarker) &&
           std::all_of(end.begin() + static_cast<std::ptrdiff_t>(temporaryFileMarker.size()), end.end(),
                       isSuffixCharacter);
}

namespace {

// Lists the folder through a separate descriptor from openat("."), so closedir does not close the
// folder's own fd. If listing fails, or an entry cannot be opened, locked or removed, it is
// silently skipped.
void removeStale(const Directory& folder, const std::optional<std::string_view>& target) {
    const int listing = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::size_t tail = temporaryFileMarker.size() + temporarySuffixLength;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        // With a target, a name matches only when it is exactly the target plus marker and suffix.
        // For ".env", ".env.quorvel-tmp-ABCDEF" matches but ".env.local.quorvel-tmp-ABCDEF" does
        // not.
        if (isTemporaryFileName(name) &&
            (!target || (name.size() == target->size() + tail && name.starts_with(*target))))
            stale.emplace_back(name);
    }
    ::closedir(entries);
    for (const auto& name : stale) {
        // Only our own regular files whose writer no longer holds the lock.
        FileDescriptor fd(
            ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0)
            continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        // A lock that can be taken at once means no writer holds it any more. A live writer keeps
        // its lock until after its rename, so its file is skipped here.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(folder.fd(), name.c_str(), 0);
    }
}

} // namespace

void removeStaleTemporaryFiles(const Directory& folder) {
    removeStale(folder, std::nullopt);
}

void removeStaleTemporaryFilesOf(const Directory& folder, std::string_view target) {
    removeStale(folder, target);
}

void writeAtomically(const fs::path& target, std::string_view contents, ModePolicy policy) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    requireFileName(name, target);
    std::optional<Directory> opened;
    try {
        // A parent folder that cannot be opened is reported as a failure to write the target,
        // keeping the folder's errno.
        opened.emplace(Directory::open(folder, Directory::Links::follow));
    } catch (const FileError& error) {
        throwErrno(error.code().value(), "Could not write", target);
    }
    writeAtomicallyAt(*opened, name, contents, policy);
}

void writeAtomicallyAt(const Directory& folder, const std::string& name, std::string_view contents,
                       ModePolicy policy, const std::function<void()>& beforeRename) {
    const fs::path display = folder.path() / name;
    requireFileName(name, display);
    mode_t mode = 0600;
    // keepExisting copies the permission bits of a regular file already at the name, looked at
    // without following a link. A link, anything else, or nothing at the name leaves 0600.
    if (policy == ModePolicy::keepExisting) {
        struct stat existing {};
        if (::fstatat(folder.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(existing.st_mode))
            mode = existing.st_mode & 07777;
    }

    removeStaleTemporaryFiles(folder);
    std::string temporary;
    // Created 0600, so the contents are never readable by others on the way.
    FileDescriptor fd = createTemporaryFile(folder, name, temporary, display);
    // Any throw in this block unlinks the temporary before rethrowing. A failed write therefore
    // leaves the old target as it was and no temporary behind.
    try {
        // The final mode is set before any contents go in, so nothing has to change after the
        // rename.
        if (::fchmod(fd.get(), mode) != 0)
            throwErrno(errno, "Could not write", display);
        writeAll(fd.get(), contents, display);
        // fsync comes before the rename, so a crash cannot leave the target's name on a file whose
        // data never reached the disk.
        if (::fsync(fd.get()) != 0)
            throwErrno(errno, "Could not write", display);
        if (beforeRename)
            beforeRename();
        // Renamed while still locked, so no clean-up can take it first.
        if (::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0)
            throwErrno(errno, "Could not write", display);
    } catch (...) {
        ::unlinkat(folder.fd(), temporary.c_str(), 0);
        throw;
    }
    // Closing is what releases the temporary's lock, and only after the rename. The folder is
    // synced afterwards so the rename itself is kept; that sync's result is ignored.
    if (::close(fd.release()) != 0)
        throwErrno(errno, "Could not write", display);
    ::fsync(folder.fd());
}

// Walks the path one component at a time and creates each missing level with mode 0700. A level
// that already exists is taken as it is, whatever its mode. The final stat checks that the last
// level is a folder.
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
    // Reads until end of file, growing the buffer 4096 bytes at a time beyond the stat size, but
    // never past maxSize + 1; filling that extra byte shows the file grew over the limit. For
    // example, with maxSize 10 and a file stated at 8 that grew to 12: the buffer grows to 11,
    // fills, the loop stops, and the check below throws.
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

// lstat only separates missing from present: ENOENT gives nullopt and any other failure throws.
// Whatever is present is then opened and checked by readRegularFile.
std::optional<std::string> readRegularFileIfExists(const fs::path& path, std::size_t maxSize) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno(errno, "Could not read", path);
    }
    return readRegularFile(path, maxSize);
}

std::optional<std::string> readRegularFileIfExistsAt(const Directory& folder, const std::string& name,
                                                     std::size_t maxSize) {
    const fs::path display = folder.path() / name;
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno(errno, "Could not read", display);
    }
    return readRegularFileAt(folder.fd(), name.c_str(), display.string(), maxSize);
}

void removeFileAt(const Directory& folder, const std::string& name) {
    if (::unlinkat(folder.fd(), name.c_str(), 0) != 0 && errno != ENOENT)
        throwErrno(errno, "Could not remove", folder.path() / name);
}

namespace {

EntryKind kindOf(const struct stat& info) {
    if (S_ISLNK(info.st_mode))
        return EntryKind::symlink;
    if (S_ISREG(info.st_mode))
        return EntryKind::regularFile;
    if (S_ISDIR(info.st_mode))
        return EntryKind::directory;
    return EntryKind::other;
}

} // namespace

// Any fstatat failure is reported as missing, not only ENOENT.
EntryKind entryKindAt(const Directory& folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::missing;
    return kindOf(info);
}

EntryKind entryKind(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return EntryKind::missing;
    return kindOf(info);
}

} // namespace quorvel::files
