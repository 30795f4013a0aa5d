#pragma once

#include "core/support/Uuid.hpp"

#include <string>
#include <vector>

namespace quorvel {

// What a file export wrote: a one-line answer for the command-line tool.
struct DotenvFileExportReceipt {
    Uuid vaultID;
    std::string vaultName;
    // After "~" expansion: the path that was written.
    std::string targetPath;
    // Sorted, one entry per exported variable.
    std::vector<std::string> keys;

    std::size_t variableCount() const { return keys.size(); }
    std::string description() const;

    friend bool operator==(const DotenvFileExportReceipt&, const DotenvFileExportReceipt&) = default;
};

} // namespace quorvel
