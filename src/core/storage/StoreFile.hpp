#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file handling that the plain-file stores share.
namespace quorvel::storefile {

// The whole file; nullopt only when nothing at all stands at the path. Anything else that cannot be read
// (a folder, a link, a path through a file, a folder that may not be searched) fails with a FileError, so
// that a file which could not be read is never taken for a missing one and overwritten.
std::optional<std::string> read(const std::filesystem::path& path);
// As read(), with a file over `maxSize` bytes refused and left as it is.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxSize);

// Creates the missing parent folders (each 0700), then replaces the file as a whole with a 0600 file.
// On failure the old file stays as it was.
void write(const std::filesystem::path& path, std::string_view contents);
// Whether the file at `path` holds exactly `contents`; false also when it cannot be read.
bool holds(const std::filesystem::path& path, std::string_view contents);

// Writes a note of a save that cannot be read (`entry`, exactly as it stands in `place`) to a file of its own
// beside `beside` (".unreadable-" and eight hex digits of its SHA-256 appended, so that setting the same note
// aside twice makes one file), and returns the sentence that says so. Throws a FileError when it cannot.
std::string setNoteAside(const std::filesystem::path& beside, std::string_view place, std::string_view entry,
                         std::string_view problem);

// The lock file of the store kept in `path`: beside it, with ".lock" appended to its name.
std::filesystem::path lockPath(const std::filesystem::path& path);

} // namespace quorvel::storefile
