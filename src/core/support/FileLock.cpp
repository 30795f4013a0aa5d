/*
 * Holds an exclusive flock on a small private file for as long as a FileLock lives. The file is
 * opened without following a link and must be a regular file. It is then locked with non-blocking
 * attempts and growing pauses until the wait runs out. While the lock is held, its text is read
 * and replaced through the same descriptor.
 */
#include "core/support/FileLock.hpp"

#include "core/support/FileSystem.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorvel {

namespace {

int openLockFile(const std::filesystem::path& path) {
    if (path.has_parent_path())
        files::createPrivateDirectories(path.parent_path());
    // O_NOFOLLOW refuses a link at the lock's path. The fstat below refuses anything else that
    // opened but is not a regular file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        files::throwErrno(errno, "Could not open the lock file", path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError(std::make_error_code(std::errc::invalid_argument),
                        "Could not open the lock file " + path.string() + " (it is not a regular file).");
    }
    return fd;
}

} // namespace

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait)
    : path_(path), fd_(openLockFile(path)) {
    // flock has no time-out of its own: try, then wait a little longer each time.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        // Any error other than "held by another" fails at once. A busy lock fails only after the
        // deadline, and the message rounds the wait up to whole seconds, so 1500 ms reads as 2
        // seconds.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            if (error != EWOULDBLOCK)
                files::throwErrno(error, "Could not lock", path);
            throw FileError(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "Could not lock " + path.string() + " (another process held it for " +
                                std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) +
                                " seconds).");
        }
        std::this_thread::sleep_for(pause);
        // Pauses run 1, 2, 4, 8, 16, 32 ms and then stay at 50 ms, so a short hold is noticed
        // quickly and a long one is not polled in a tight loop.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

FileLock::~FileLock() {
    // Closing the only descriptor of the open file releases the lock.
    ::close(fd_);
}

// pread at offset 0 always reads from the start, whatever the descriptor's offset is. A shorter
// file gives a shorter string.
std::string FileLock::contents() const {
    std::string text(maxContentsSize, '\0');
    ssize_t n = -1;
    do
        n = ::pread(fd_, text.data(), text.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        files::throwErrno(errno, "Could not read", path_);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void FileLock::replaceContents(std::string_view text) {
    // The file is truncated first, so a shorter text leaves no tail of the old one. pwrite at
    // explicit offsets needs no seek.
    if (::ftruncate(fd_, 0) != 0)
        files::throwErrno(errno, "Could not write", path_);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n =
            ::pwrite(fd_, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            files::throwErrno(errno, "Could not write", path_);
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace quorvel
