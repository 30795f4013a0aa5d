#include "support/FailingFileAccess.hpp"

namespace quorvel::testing {

namespace {
[[noreturn]] void fail(const std::filesystem::path& path) {
    throw FileError(std::make_error_code(std::errc::io_error), "Injected failure at " + path.string() + ".");
}
} // namespace

std::optional<std::string> FailingFileAccess::readTextIfExists(const std::filesystem::path& path) {
    if (failRead())
        fail(path);
    return FileAccess::readTextIfExists(path);
}

void FailingFileAccess::writeAtomically(const std::filesystem::path& path, std::string_view contents,
                                        files::ModePolicy policy) {
    ++writeCount;
    if (failWrite())
        fail(path);
    FileAccess::writeAtomically(path, contents, policy);
}

void FailingFileAccess::removeFile(const std::filesystem::path& path) {
    if (failRemove())
        fail(path);
    FileAccess::removeFile(path);
}

} // namespace quorvel::testing
