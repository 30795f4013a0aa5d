/*
 * Checks three static helpers. The placeholder scan looks for a run of three U+2022 scalars.
 * validate turns such a value into an invalid-request error that names the key. maskedValue hides
 * a value behind bullets whose count depends only on the value's length.
 */
#include "core/model/SecretValueValidator.hpp"

#include "core/model/QuorvelError.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {
const std::string b = "\xE2\x80\xA2"; // U+2022
const std::string acute = "\xCC\x81"; // U+0301
} // namespace

// A combining acute between bullets breaks the run, because it is a scalar of its own, while one
// after the third bullet leaves the run whole; asterisks, U+25CF and U+00B7 never count.
TEST(SecretValueValidator, PlaceholderScanIsOverScalars) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {b, false},
        {b + b, false},
        {b + b + b, true},
        {"abc" + b + b + b + "def", true},
        {b + b + b + b + b + b + b + b, true},
        {b + b + " " + b, false},
        {b + b + acute + b, false},
        {b + b + b + acute, true},
        {"***", false},
        {"\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F", false}, // U+25CF
        {"\xC2\xB7\xC2\xB7\xC2\xB7", false},             // U+00B7
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(SecretValueValidator::containsRedactedPlaceholder(value), expected) << value;
}

TEST(SecretValueValidator, ValidateThrowsTheMessage) {
    EXPECT_NO_THROW(SecretValueValidator::validate("real", "API_TOKEN"));
    try {
        SecretValueValidator::validate(
            EnvVariable{Uuid::random(), "API_TOKEN", b + b + b, "project", currentDate()});
        // Reached only if validate returned without throwing.
        FAIL();
    } catch (const QuorvelError& error) {
        EXPECT_EQ(
            error,
            QuorvelError::invalidRequest(
                "API_TOKEN looks like a redacted placeholder. Paste the unmasked secret value instead."));
    }
}

// The expected counts show a floor of eight and a cap of eighteen: one character gives 8, twelve
// give 12 and forty give 18; nine e-plus-acute pairs give 9, so a letter and its combining mark
// count once.
TEST(SecretValueValidator, MaskedValueDependsOnlyOnLength) {
    auto bullets = [](std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += b;
        return out;
    };
    EXPECT_EQ(SecretValueValidator::maskedValue(""), "");
    EXPECT_EQ(SecretValueValidator::maskedValue("x"), bullets(8));
    EXPECT_EQ(SecretValueValidator::maskedValue("0123456789AB"), bullets(12));
    EXPECT_EQ(SecretValueValidator::maskedValue(std::string(40, 'z')), bullets(18));
    EXPECT_EQ(SecretValueValidator::maskedValue("e" + acute + "e" + acute + "e" + acute + "e" + acute + "e" +
                                                acute + "e" + acute + "e" + acute + "e" + acute + "e" +
                                                acute),
              bullets(9));
}
