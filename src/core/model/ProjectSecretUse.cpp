/*
 * Compares uses: id, secret id and both dates by value, and path, file name and key by canonical
 * equivalence; two absent secret ids count as equal.
 */
#include "core/model/ProjectSecretUse.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

bool operator==(const ProjectSecretUse& a, const ProjectSecretUse& b) {
    using equality::same;
    return a.id == b.id && same(a.projectPath, b.projectPath) && same(a.dotenvFileName, b.dotenvFileName) &&
           same(a.key, b.key) && a.secretID == b.secretID && a.importedAt == b.importedAt &&
           a.lastSeenAt == b.lastSeenAt;
}

} // namespace quorvel
