#include "core/storage/StoreFile.hpp"

#include "core/support/FileSystem.hpp"

namespace quorvel::storefile {

namespace {

// Far above any real document; only guards against reading something absurd into memory.
constexpr std::size_t maxStoreFileSize = std::size_t{1} << 30;

} // namespace

std::optional<std::string> read(const std::filesystem::path& path) {
    return files::readRegularFileIfExists(path, maxStoreFileSize);
}

void write(const std::filesystem::path& path, std::string_view contents) {
    if (path.has_parent_path())
        files::createPrivateDirectories(path.parent_path());
    files::writeAtomically(path, contents, files::ModePolicy::privateFile);
}

std::filesystem::path lockPath(const std::filesystem::path& path) {
    std::filesystem::path lock = path;
    lock += ".lock";
    return lock;
}

} // namespace quorvel::storefile
