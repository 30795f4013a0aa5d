/*
 * Checks two small search value types. A focus request is equal to another only when both its id
 * and its field match. A variable search result's id joins the upper-cased vault id and variable
 * id with "::", so the same variable found in two vaults gets two different ids.
 */
#include "app/logic/SearchFocusRequest.hpp"
#include "app/logic/VariableSearchResult.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(SearchFocusRequest, EqualOnlyWithTheSameIdAndField) {
    const Uuid id = Uuid::random();
    EXPECT_EQ((SearchFocusRequest{id, SearchFocusField::vaultSearch}),
              (SearchFocusRequest{id, SearchFocusField::vaultSearch}));
    EXPECT_NE((SearchFocusRequest{id, SearchFocusField::vaultSearch}),
              (SearchFocusRequest{id, SearchFocusField::variableFilter}));
    // Each request here gets its own fresh random id, so the two differ even though the field is
    // the same.
    EXPECT_NE((SearchFocusRequest{Uuid::random(), SearchFocusField::vaultSearch}),
              (SearchFocusRequest{Uuid::random(), SearchFocusField::vaultSearch}));
}

TEST(VariableSearchResult, IdJoinsTheUpperCaseVaultAndVariableIds) {
    VariableSearchResult result;
    result.vault.id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    result.variable.id = *Uuid::parse("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    // The ids are parsed from lower-case text, and the expected string shows that id() upper-cases
    // both halves around the "::".
    EXPECT_EQ(result.id(), "0F8FAD5B-D9CB-469F-A165-70867728950E::7C9E6679-7425-40DE-944B-E07FC1F90AE7");

    VariableSearchResult sameVariableElsewhere = result;
    sameVariableElsewhere.vault.id = Uuid::random();
    EXPECT_NE(sameVariableElsewhere.id(), result.id());
}

} // namespace
} // namespace quorvel
