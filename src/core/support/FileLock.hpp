#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel {

// An exclusive advisory lock (flock) on a small file, held from construction to destruction, so that
// processes sharing something take turns at it. The lock is the open file's: two opens in one process
// exclude each other as two processes do. The file also keeps a short text that only the holder reads and
// replaces.
class FileLock {
public:
    // Opens the file, creating it (0600) and its missing folders (0700), and takes the lock, trying again
    // until `wait` has passed; then a FileError with std::errc::resource_unavailable_try_again.
    FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    const std::filesystem::path& path() const { return path_; }

    // The file's text; anything past its first maxContentsSize bytes is not read.
    std::string contents() const;
    void replaceContents(std::string_view text);

    static constexpr std::size_t maxContentsSize = 256;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace quorvel
