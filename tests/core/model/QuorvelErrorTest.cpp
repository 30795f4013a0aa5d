/*
 * Tests the message texts and equality of QuorvelError's cases. errorDescription and what() return
 * the same text, some cases wrap their payload in fixed words, and an empty or padded payload is
 * kept exactly. Two errors are equal only when both case and payload match.
 */
#include "core/model/QuorvelError.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(QuorvelError, Texts) {
    // invalidRequest writes its payload alone, with nothing added around it.
    const std::vector<std::pair<QuorvelError, std::string>> cases = {
        {QuorvelError::variableNotFound("PORT"), "Variable not found: PORT."},
        {QuorvelError::variableNotFound(""), "Variable not found: ."},
        {QuorvelError::invalidRequest(""), ""},
        {QuorvelError::invalidRequest(" padded "), " padded "},
        {QuorvelError::keychain("Locked"), "Keychain error: Locked"},
        {QuorvelError::authenticationFailed("No"), "Authentication failed: No"},
        {QuorvelError::vaultNotFound(), "Vault not found."},
        {QuorvelError::unauthorized(), "This request is not authorized."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.errorDescription(), text);
        EXPECT_EQ(std::string(error.what()), text);
    }
}

TEST(QuorvelError, EqualityIsCaseAndPayload) {
    EXPECT_EQ(QuorvelError::vaultNotFound(), QuorvelError::vaultNotFound());
    EXPECT_FALSE(QuorvelError::vaultNotFound() == QuorvelError::unauthorized());
    EXPECT_FALSE(QuorvelError::invalidRequest("a") == QuorvelError::invalidRequest("b"));
    EXPECT_FALSE(QuorvelError::keychain("a") == QuorvelError::invalidRequest("a"));
    EXPECT_EQ(QuorvelError::keychain("a"), QuorvelError::keychain("a"));
}
