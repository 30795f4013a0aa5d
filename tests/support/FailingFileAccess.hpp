#pragma once

#include "core/service/FileAccess.hpp"

#include <functional>

namespace quorvel::testing {

// The real file system, with a write, read or removal that fails when the test says so.
class FailingFileAccess : public FileAccess {
public:
    std::optional<std::string> readTextIfExists(const std::filesystem::path& path) override;
    void writeAtomically(const std::filesystem::path& path, std::string_view contents,
                         files::ModePolicy policy) override;
    void removeFile(const std::filesystem::path& path) override;

    std::function<bool()> failRead = [] { return false; };
    std::function<bool()> failWrite = [] { return false; };
    std::function<bool()> failRemove = [] { return false; };
    int writeCount = 0;
};

} // namespace quorvel::testing
