/*
 * Compares vaults: id and date by value, texts by canonical equivalence, and the variables
 * pairwise in order through their own equality.
 */
#include "core/model/EnvVault.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

bool operator==(const EnvVault& a, const EnvVault& b) {
    using equality::same;
    return a.id == b.id && same(a.name, b.name) && same(a.projectPath, b.projectPath) &&
           same(a.dotenvFileName, b.dotenvFileName) && same(a.variables, b.variables) &&
           a.updatedAt == b.updatedAt;
}

} // namespace quorvel
