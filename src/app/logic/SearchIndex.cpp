/*
 * Precomputes folded copies of each vault's name, path, variable keys and scopes from an AppState,
 * so each keystroke folds only the typed text and runs substring checks. Results are indices into
 * state.vaults and into each vault's variables, in their original order. The index keeps no
 * reference to the state, so its indices hold only while that state is unchanged.
 */
#include "app/logic/SearchIndex.hpp"

#include "app/logic/Search.hpp"

#include <algorithm>

namespace quorvel {

SearchIndex::SearchIndex(const AppState& state) {
    vaults_.reserve(state.vaults.size());
    for (const EnvVault& vault : state.vaults) {
        Vault folded{search::fold(vault.name), search::fold(vault.projectPath), {}, {}};
        // Name and path are joined with a space; tokens never contain a space, so a term matches
        // inside one of the two and never across them.
        folded.haystack = search::fold(vault.name + " " + vault.projectPath);
        folded.variables.reserve(vault.variables.size());
        for (const EnvVariable& variable : vault.variables)
            folded.variables.push_back({search::fold(variable.key), search::fold(variable.scope)});
        vaults_.push_back(std::move(folded));
    }
}

std::vector<std::size_t> SearchIndex::filteredVaults(std::string_view vaultSearchText) const {
    const std::string query = search::query(vaultSearchText);
    std::vector<std::size_t> kept;
    kept.reserve(vaults_.size());
    for (std::size_t i = 0; i < vaults_.size(); ++i)
        if (query.empty() || search::contains(vaults_[i].name, query) ||
            search::contains(vaults_[i].path, query))
            kept.push_back(i);
    return kept;
}

std::vector<std::size_t> SearchIndex::filteredVariables(std::size_t vault,
                                                        std::string_view variableSearchText) const {
    std::vector<std::size_t> kept;
    // An out-of-range index gives no rows rather than failing.
    if (vault >= vaults_.size())
        return kept;
    const std::string query = search::query(variableSearchText);
    const auto& variables = vaults_[vault].variables;
    kept.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i)
        if (query.empty() || search::contains(variables[i].key, query) ||
            search::contains(variables[i].scope, query))
            kept.push_back(i);
    return kept;
}

std::vector<std::size_t> SearchIndex::searchedVaults(std::string_view includeText,
                                                     std::string_view excludeText) const {
    const std::vector<std::string> include = search::tokens(includeText);
    const std::vector<std::string> exclude = search::tokens(excludeText);
    const auto holdsAny = [](const std::string& haystack, const std::vector<std::string>& terms) {
        return std::any_of(terms.begin(), terms.end(),
                           [&](const std::string& term) { return search::contains(haystack, term); });
    };
    std::vector<std::size_t> searched;
    searched.reserve(vaults_.size());
    for (std::size_t i = 0; i < vaults_.size(); ++i) {
        const std::string& haystack = vaults_[i].haystack;
        // Without include terms every vault is a candidate, and any exclude match removes a vault
        // even if an include term matched it: with include "api" and exclude "test", a vault named
        // "api-test" is dropped.
        if ((include.empty() || holdsAny(haystack, include)) && !holdsAny(haystack, exclude))
            searched.push_back(i);
    }
    return searched;
}

std::vector<SearchHit> SearchIndex::results(std::string_view queryText, std::string_view includeText,
                                            std::string_view excludeText) const {
    return results(queryText, searchedVaults(includeText, excludeText));
}

std::vector<SearchHit> SearchIndex::results(std::string_view queryText,
                                            const std::vector<std::size_t>& searched) const {
    std::vector<SearchHit> hits;
    const std::string query = search::query(queryText);
    // An empty query yields no hits, unlike the filters, where an empty query keeps everything.
    if (query.empty())
        return hits;
    for (std::size_t vault : searched) {
        // Out-of-range vault indices from the caller are skipped.
        if (vault >= vaults_.size())
            continue;
        const auto& variables = vaults_[vault].variables;
        // Only keys are matched here, not scopes.
        for (std::size_t i = 0; i < variables.size(); ++i)
            if (search::contains(variables[i].key, query))
                hits.push_back({vault, i});
    }
    return hits;
}

} // namespace quorvel
