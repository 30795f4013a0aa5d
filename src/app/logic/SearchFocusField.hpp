#pragma once

namespace quorvel {

// The search fields a menu command or the window can move the focus to.
enum class SearchFocusField {
    vaultSearch,
    variableFilter,
    allVariableSearch,
    allVariableIncludeVaults,
    allVariableExcludeVaults
};

} // namespace quorvel
