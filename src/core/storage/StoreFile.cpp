/*
 * Gives the plain-file stores their file handling on top of the files helpers. Reads refuse links
 * and anything that is not a regular file, and are capped in size. Writes first create any missing
 * folders with mode 0700, then replace the file in one rename. A note that cannot be read is
 * copied to a side file named after its hash. holds() lets setNoteAside skip writing that side
 * file when it already has the same bytes.
 */
#include "core/storage/StoreFile.hpp"

#include "core/support/FileSystem.hpp"
#include "core/support/Sha256.hpp"

namespace quorvel::storefile {

namespace {

// Far above any real document; only guards against reading something absurd into memory.
constexpr std::size_t maxStoreFileSize = std::size_t{1} << 30;

} // namespace

std::optional<std::string> read(const std::filesystem::path& path) {
    return read(path, maxStoreFileSize);
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxSize) {
    return files::readRegularFileIfExists(path, maxSize);
}

// The sizes are compared first, so a file of another length is rejected without being read. The
// read is then capped at contents.size(), so a file that grew in the meantime throws inside the
// try and gives false instead of being read whole.
bool holds(const std::filesystem::path& path, std::string_view contents) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) != contents.size() || error)
        return false;
    try {
        return read(path, contents.size()) == contents;
    } catch (const std::exception&) {
        return false;
    }
}

void write(const std::filesystem::path& path, std::string_view contents) {
    if (path.has_parent_path())
        files::createPrivateDirectories(path.parent_path());
    files::writeAtomically(path, contents, files::ModePolicy::privateFile);
}

std::string setNoteAside(const std::filesystem::path& beside, std::string_view place, std::string_view entry,
                         std::string_view problem) {
    std::filesystem::path aside = beside;
    // The name comes from eight hex digits of the entry's hash, so the same entry always maps to
    // the same file. A second call finds it already there through holds() and writes nothing.
    aside += ".unreadable-" + sha256Hex(entry).substr(0, 8);
    const std::string what =
        "A note of a save that did not finish, in " + std::string(place) + ", " + std::string(problem);
    try {
        if (!holds(aside, entry))
            write(aside, entry);
    } catch (const std::system_error& error) {
        throw FileError(error.code(), what + ", and could not be set aside as " + aside.string() + " (" +
                                          error.what() + "); nothing was changed.");
    }
    return what + "; it was set aside as " + aside.string() +
           ", and the dotenv files it may name were left as they are";
}

std::filesystem::path lockPath(const std::filesystem::path& path) {
    std::filesystem::path lock = path;
    lock += ".lock";
    return lock;
}

} // namespace quorvel::storefile
