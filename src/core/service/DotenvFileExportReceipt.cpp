#include "core/service/DotenvFileExportReceipt.hpp"

namespace quorvel {

std::string DotenvFileExportReceipt::description() const {
    std::string joined;
    for (const auto& key : keys) {
        if (!joined.empty())
            joined += ", ";
        joined += key;
    }
    return "exported " + std::to_string(variableCount()) + " variables from " + vaultName + " (" +
           vaultID.toString() + ") to " + targetPath + ": " + (keys.empty() ? "none" : joined);
}

} // namespace quorvel
