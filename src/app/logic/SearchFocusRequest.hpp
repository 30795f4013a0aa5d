#pragma once

#include "core/support/Uuid.hpp"

namespace quorvel {

// The search fields a menu command or the window can move the focus to.
enum class SearchFocusField {
    vaultSearch,
    variableFilter,
    allVariableSearch,
    allVariableIncludeVaults,
    allVariableExcludeVaults
};

// One request to focus a field; each carries a fresh id, so the same field asked twice is two requests.
struct SearchFocusRequest {
    Uuid id;
    SearchFocusField field;
    bool operator==(const SearchFocusRequest&) const = default;
};

} // namespace quorvel
