/*
 * Forwards each file operation to the real FileAccess, after first asking the predicate the test
 * set for it. A predicate returning true throws a FileError with io_error that names the path.
 * skipWrite reports a write as done without making it, and afterRead runs only after a read that
 * succeeded.
 */
#include "support/FailingFileAccess.hpp"

namespace quorvel::testing {

namespace {
[[noreturn]] void fail(const std::filesystem::path& path) {
    throw FileError(std::make_error_code(std::errc::io_error), "Injected failure at " + path.string() + ".");
}
} // namespace

std::optional<std::string> FailingFileAccess::readTextIfExists(const files::Directory& folder,
                                                               const std::string& name) {
    if (failRead())
        fail(folder.path() / name);
    auto contents = FileAccess::readTextIfExists(folder, name);
    afterRead();
    return contents;
}

void FailingFileAccess::writeAtomically(const files::Directory& folder, const std::string& name,
                                        std::string_view contents, files::ModePolicy policy) {
    // Counted before any check, so failed and skipped writes are included.
    ++writeCount;
    if (failWrite())
        fail(folder.path() / name);
    if (skipWrite())
        return;
    FileAccess::writeAtomically(folder, name, contents, policy);
}

void FailingFileAccess::removeFile(const files::Directory& folder, const std::string& name) {
    if (failRemove())
        fail(folder.path() / name);
    FileAccess::removeFile(folder, name);
}

} // namespace quorvel::testing
