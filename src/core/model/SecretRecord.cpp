/*
 * Compares records: id and date by value, and key, value, scope, fingerprint and the optional
 * source by canonical equivalence, with two absent sources equal.
 */
#include "core/model/SecretRecord.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

bool operator==(const SecretRecord& a, const SecretRecord& b) {
    using equality::same;
    return a.id == b.id && same(a.key, b.key) && same(a.value, b.value) && same(a.scope, b.scope) &&
           same(a.valueFingerprint, b.valueFingerprint) && same(a.source, b.source) &&
           a.updatedAt == b.updatedAt;
}

} // namespace quorvel
