#pragma once

#include "core/support/FileSystem.hpp"
#include "core/support/WipedString.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The file operations of the vault service: tracked dotenv files, project folders and exports.
// Files are reached through an open folder, so the folder cannot be swapped between a read and a write.
// A seam so that tests can make a step fail, or change the disk, on demand over the real file system.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    virtual files::Directory openFolder(const std::filesystem::path& path, files::Directory::Links links);
    // The text of a regular file (never through a link, at most 4 MiB, valid UTF-8), or nullopt when
    // nothing is there.
    virtual std::optional<std::string> readTextIfExists(const files::Directory& folder,
                                                        const std::string& name);
    virtual void writeAtomically(const files::Directory& folder, const std::string& name,
                                 std::string_view contents, files::ModePolicy policy);
    virtual void createDirectories(const std::filesystem::path& path);
    // Removes a file; nothing there is no error.
    virtual void removeFile(const files::Directory& folder, const std::string& name);
    // Removes a folder only when it is empty (rmdir, never a file or anything inside), reached without
    // following a link at it; nothing there is no error.
    virtual void removeEmptyFolder(const std::filesystem::path& path);
    // Removes what atomic writes of `name` left in the folder when their writer ended between the write
    // and the rename (files::removeStaleTemporaryFilesOf).
    virtual void removeStaleTemporaryFiles(const files::Directory& folder, const std::string& name);

    static std::shared_ptr<FileAccess> local();

protected:
    // Runs in writeAtomically once the temporary file holds the text, before its rename.
    virtual void beforeRename() {}
};

// readTextIfExists, into a buffer that is wiped when it goes.
std::optional<WipedString> readWipedText(FileAccess& files, const files::Directory& folder,
                                         const std::string& name);
// What a write replaced: the earlier text, or no file.
void putBackText(FileAccess& files, const files::Directory& folder, const std::string& name,
                 const std::optional<WipedString>& originalText);
// Dotenv text that a later change or export could not read back is never written.
void requireReadableSize(std::string_view text, const std::string& whatWouldGrow);

} // namespace quorvel
