/*
 * Compares variables: id and date by value, and key, value and scope by canonical equivalence.
 */
#include "core/model/EnvVariable.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

bool operator==(const EnvVariable& a, const EnvVariable& b) {
    using equality::same;
    return a.id == b.id && same(a.key, b.key) && same(a.value, b.value) && same(a.scope, b.scope) &&
           a.updatedAt == b.updatedAt;
}

} // namespace quorvel
