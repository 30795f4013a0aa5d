/*
 * Builds a duplicate hint's text id and compares hints, with key and project paths compared by
 * canonical equivalence and the rest by value.
 */
#include "core/model/DuplicateHint.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

// Any state other than sameValue reads as "conflictingValues".
std::string_view rawText(DuplicateHint::ConflictState state) {
    return state == DuplicateHint::ConflictState::sameValue ? "sameValue" : "conflictingValues";
}

std::string DuplicateHint::id() const {
    return key + "::" + std::string(rawText(conflictState));
}

bool operator==(const DuplicateHint& a, const DuplicateHint& b) {
    using equality::same;
    return same(a.key, b.key) && same(a.projectPaths, b.projectPaths) &&
           a.fingerprintMatch == b.fingerprintMatch && a.conflictState == b.conflictState;
}

} // namespace quorvel
