/*
 * Turns what an export wrote into one sentence, and compares receipts with every text by canonical
 * equivalence.
 */
#include "core/service/DotenvFileExportReceipt.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

std::string DotenvFileExportReceipt::description() const {
    // Keys are joined by ", " in stored order: keys A and B end the sentence with ": A, B", and no
    // keys end it with ": none".
    std::string joined;
    for (const auto& key : keys) {
        if (!joined.empty())
            joined += ", ";
        joined += key;
    }
    return "exported " + std::to_string(variableCount()) + " variables from " + vaultName + " (" +
           vaultID.toString() + ") to " + targetPath + ": " + (keys.empty() ? "none" : joined);
}

bool operator==(const DotenvFileExportReceipt& a, const DotenvFileExportReceipt& b) {
    using equality::same;
    return a.vaultID == b.vaultID && same(a.vaultName, b.vaultName) && same(a.targetPath, b.targetPath) &&
           same(a.keys, b.keys);
}

} // namespace quorvel
