#pragma once

#include "core/service/FileAccess.hpp"

#include <functional>

namespace quorvel::testing {

// The real file system, with a step that fails, or a change to the disk, when the test says so.
class FailingFileAccess : public FileAccess {
public:
    std::optional<std::string> readTextIfExists(const files::Directory& folder,
                                                const std::string& name) override;
    void writeAtomically(const files::Directory& folder, const std::string& name, std::string_view contents,
                         files::ModePolicy policy) override;
    void removeFile(const files::Directory& folder, const std::string& name) override;

    std::function<bool()> failRead = [] { return false; };
    std::function<bool()> failWrite = [] { return false; };
    std::function<bool()> failRemove = [] { return false; };
    // Returns true to report a write as done without making it, for folders a test must not write into.
    std::function<bool()> skipWrite = [] { return false; };
    // Runs after a successful read, before the caller goes on.
    std::function<void()> afterRead = [] {};
    int writeCount = 0;
};

} // namespace quorvel::testing
