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

    // Like every record: the texts by canonical equivalence.
    friend bool operator==(const DotenvFileExportReceipt& a, const DotenvFileExportReceipt& b);
};

} // namespace quorvel
