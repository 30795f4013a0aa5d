#pragma once

#include "core/model/AppState.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// One hit of the all-variable search: positions in the state's vaults and in that vault's variables.
struct SearchHit {
    std::size_t vault;
    std::size_t variable;
    bool operator==(const SearchHit&) const = default;
};

// The folded texts of one state, built once when the state changes, so that a keystroke in any of the
// window's search fields only compares prepared text. Results are positions into the state it was built
// from, in stored order; rebuild it whenever that state is replaced.
class SearchIndex {
public:
    SearchIndex() = default;
    explicit SearchIndex(const AppState& state);

    std::size_t vaultCount() const { return vaults_.size(); }

    // The sidebar's vault list: every vault for a blank query, else those whose name or path contains it.
    std::vector<std::size_t> filteredVaults(std::string_view vaultSearchText) const;
    // The table's rows: every variable of the vault for a blank filter, else those whose key or scope
    // contains it. Values are never searched.
    std::vector<std::size_t> filteredVariables(std::size_t vault, std::string_view variableSearchText) const;
    // The vaults the all-variable search looks in: "name path" holds some include term (or there is none)
    // and no exclude term. Exclusion wins.
    std::vector<std::size_t> searchedVaults(std::string_view includeText, std::string_view excludeText) const;
    // Keys containing the query, across the searched vaults; none for a blank query.
    std::vector<SearchHit> results(std::string_view queryText, std::string_view includeText,
                                   std::string_view excludeText) const;
    std::vector<SearchHit> results(std::string_view queryText,
                                   const std::vector<std::size_t>& searched) const;

private:
    struct Variable {
        std::string key;
        std::string scope;
    };
    struct Vault {
        std::string name;
        std::string path;
        // name, one space, path: what include and exclude terms are matched against.
        std::string haystack;
        std::vector<Variable> variables;
    };
    std::vector<Vault> vaults_;
};

} // namespace quorvel
