#pragma once

#include "core/model/EnvVault.hpp"

#include <string>

namespace quorvel {

// One hit of the all-variable search: the variable and the vault that holds it.
struct VariableSearchResult {
    EnvVault vault;
    EnvVariable variable;

    // The vault's id, "::" and the variable's id, both as upper-case UUID text.
    std::string id() const;

    friend bool operator==(const VariableSearchResult&, const VariableSearchResult&) = default;
};

} // namespace quorvel
