#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A key that two or more live secret records share; computed, never stored.
struct DuplicateHint {
    enum class ConflictState { sameValue, conflictingValues };

    std::string key;
    std::vector<std::string> projectPaths;
    bool fingerprintMatch = false;
    ConflictState conflictState = ConflictState::sameValue;

    // The key, "::" and the raw text of the conflict state.
    std::string id() const;

    friend bool operator==(const DuplicateHint& a, const DuplicateHint& b);
};

std::string_view rawText(DuplicateHint::ConflictState state);

} // namespace quorvel
