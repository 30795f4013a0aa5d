/*
 * Joins the vault's id and the variable's id with "::" into one key.
 */
#include "app/logic/VariableSearchResult.hpp"

namespace quorvel {

std::string VariableSearchResult::id() const {
    return vault.id.toString() + "::" + variable.id.toString();
}

} // namespace quorvel
