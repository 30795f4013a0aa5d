/*
 * Implements the file seam on the real file system by handing the work to the files helpers. It
 * also adds helpers built on the seam: reading into a wiping buffer, restoring a file after a
 * write, and capping dotenv text size. The instance methods are virtual, so a test subclass can
 * replace any step, and beforeRename runs inside each atomic write.
 */
#include "core/service/FileAccess.hpp"

#include "core/model/QuorvelError.hpp"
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
    // A file that is not UTF-8 has its buffer wiped before the error is rethrown, since no caller
    // ever receives that text to wipe it.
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
    // The lambda captures this, so a subclass's beforeRename runs between the temporary file's
    // write and its rename.
    files::writeAtomicallyAt(folder, name, contents, policy, [this] { beforeRename(); });
}

void FileAccess::createDirectories(const std::filesystem::path& path) {
    // Project folders get the user's usual mode, unlike the program's own data folder.
    std::error_code error;
    // create_directories makes every missing parent, and an existing folder is no error.
    std::filesystem::create_directories(path, error);
    if (error)
        throw FileError(error,
                        "Could not create the folder " + path.string() + " (" + error.message() + ").");
}

void FileAccess::removeFile(const files::Directory& folder, const std::string& name) {
    files::removeFileAt(folder, name);
}

void FileAccess::removeEmptyFolder(const std::filesystem::path& path) {
    // The parent is opened refusing links, and unlinkat with AT_REMOVEDIR removes only an empty
    // folder; ENOENT means nothing was there.
    const auto parent = files::Directory::open(path.parent_path(), files::Directory::Links::refuse);
    const std::string name = path.filename().string();
    if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        files::throwErrno(errno, "Could not remove the folder", path);
}

void FileAccess::removeStaleTemporaryFiles(const files::Directory& folder, const std::string& name) {
    files::removeStaleTemporaryFilesOf(folder, name);
}

std::shared_ptr<FileAccess> FileAccess::local() {
    return std::make_shared<FileAccess>();
}

std::optional<WipedString> readWipedText(FileAccess& files, const files::Directory& folder,
                                         const std::string& name) {
    auto text = files.readTextIfExists(folder, name);
    if (!text)
        return std::nullopt;
    return WipedString(std::move(*text));
}

void putBackText(FileAccess& files, const files::Directory& folder, const std::string& name,
                 const std::optional<WipedString>& originalText) {
    // An earlier text is written back keeping the file's mode; no earlier text means the write
    // created the file, so it is removed.
    if (originalText)
        files.writeAtomically(folder, name, originalText->str(), files::ModePolicy::keepExisting);
    else
        files.removeFile(folder, name);
}

void requireReadableSize(std::string_view text, const std::string& whatWouldGrow) {
    // Only the byte size counts: a text exactly maxTextFileSize bytes long passes.
    if (text.size() > files::maxTextFileSize)
        throw QuorvelError::invalidRequest(whatWouldGrow + " larger than " +
                                           std::to_string(files::maxTextFileSize) +
                                           " bytes, the most that is read back; nothing was changed.");
}

} // namespace quorvel
