#include "core/service/FileAccess.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/model/TextRequirement.hpp"
#include "core/support/Text.hpp"

#include <cerrno>
#include <unistd.h>

namespace quorvel {

std::optional<std::string> FileAccess::readTextIfExists(const std::filesystem::path& path) {
    auto contents = files::readRegularFileIfExists(path);
    if (contents)
        text::requireValidUtf8(*contents, "The file " + path.string());
    return contents;
}

void FileAccess::writeAtomically(const std::filesystem::path& path, std::string_view contents,
                                 files::ModePolicy policy) {
    files::writeAtomically(path, contents, policy);
}

void FileAccess::createDirectories(const std::filesystem::path& path) {
    // Project folders get the user's usual mode, unlike the program's own data folder.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        throw FileError(error,
                        "Could not create the folder " + path.string() + " (" + error.message() + ").");
}

void FileAccess::removeFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        files::throwErrno(errno, "Could not remove", path);
}

std::shared_ptr<FileAccess> FileAccess::local() {
    return std::make_shared<FileAccess>();
}

} // namespace quorvel
