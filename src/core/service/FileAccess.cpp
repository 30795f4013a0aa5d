#include "core/service/FileAccess.hpp"

#include "core/model/TextRequirement.hpp"
#include "core/support/WipedString.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

files::Directory FileAccess::openFolder(const std::filesystem::path& path, files::Directory::Links links) {
    return files::Directory::open(path, links);
}

std::optional<std::string> FileAccess::readTextIfExists(const files::Directory& folder,
                                                        const std::string& name) {
    auto contents = files::readRegularFileIfExistsAt(folder, name);
    if (contents) {
        try {
            text::requireValidUtf8(*contents, "The file " + (folder.path() / name).string());
        } catch (...) {
            wipe(*contents);
            throw;
        }
    }
    return contents;
}

void FileAccess::writeAtomically(const files::Directory& folder, const std::string& name,
                                 std::string_view contents, files::ModePolicy policy) {
    files::writeAtomicallyAt(folder, name, contents, policy);
}

void FileAccess::createDirectories(const std::filesystem::path& path) {
    // Project folders get the user's usual mode, unlike the program's own data folder.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        throw FileError(error,
                        "Could not create the folder " + path.string() + " (" + error.message() + ").");
}

void FileAccess::removeFile(const files::Directory& folder, const std::string& name) {
    files::removeFileAt(folder, name);
}

void FileAccess::linkFile(const files::Directory& folder, const std::string& name,
                          const std::string& linkName) {
    if (::linkat(folder.fd(), name.c_str(), folder.fd(), linkName.c_str(), 0) != 0)
        files::throwErrno(errno, "Could not link", folder.path() / name);
}

std::shared_ptr<FileAccess> FileAccess::local() {
    return std::make_shared<FileAccess>();
}

} // namespace quorvel
