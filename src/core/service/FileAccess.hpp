#pragma once

#include "core/support/FileSystem.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The file operations of the vault service: tracked dotenv files, project folders and exports.
// A seam so that tests can make a step fail on demand over the real file system.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    // The text of a regular file (never through a link, at most 4 MiB, valid UTF-8), or nullopt when
    // nothing is at the path.
    virtual std::optional<std::string> readTextIfExists(const std::filesystem::path& path);
    virtual void writeAtomically(const std::filesystem::path& path, std::string_view contents,
                                 files::ModePolicy policy);
    virtual void createDirectories(const std::filesystem::path& path);
    // Removes a file; nothing at the path is no error.
    virtual void removeFile(const std::filesystem::path& path);

    static std::shared_ptr<FileAccess> local();
};

} // namespace quorvel
