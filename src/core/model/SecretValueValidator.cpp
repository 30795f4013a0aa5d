/*
 * Spots masked values pasted in place of secrets, and builds the masked form shown for a value;
 * validate turns a spotted placeholder into an invalidRequest error that names the key.
 */
#include "core/model/SecretValueValidator.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/support/Text.hpp"

#include <algorithm>

namespace quorvel::SecretValueValidator {

namespace {
constexpr char32_t bullet = 0x2022;
constexpr std::string_view bulletUtf8 = "\xE2\x80\xA2";
} // namespace

bool containsRedactedPlaceholder(std::string_view value) {
    // Counts the current run of bullets; any other scalar resets it, so "a•••" is refused but
    // "••a•" is not.
    int run = 0;
    for (std::size_t i = 0; i < value.size();) {
        // The loop has no increment of its own: decodeScalar moves i past each scalar it reads.
        if (text::decodeScalar(value, i) != bullet) {
            run = 0;
        } else if (++run == 3) {
            return true;
        }
    }
    return false;
}

std::string placeholderMessage(std::string_view key) {
    return std::string(key) + " looks like a redacted placeholder. Paste the unmasked secret value instead.";
}

void validate(std::string_view value, std::string_view key) {
    if (containsRedactedPlaceholder(value))
        throw QuorvelError::invalidRequest(placeholderMessage(key));
}

void validate(const EnvVariable& variable) {
    validate(variable.value, variable.key);
}

std::string maskedValue(std::string_view value) {
    if (value.empty())
        return {};
    // Counts characters, not bytes, then clamps: a 3-character value shows 8 bullets and a
    // 30-character one 18, so lengths outside that range are hidden.
    const std::size_t count = std::clamp<std::size_t>(text::characterCount(value), 8, 18);
    std::string out;
    out.reserve(count * bulletUtf8.size());
    for (std::size_t i = 0; i < count; ++i)
        out += bulletUtf8;
    return out;
}

} // namespace quorvel::SecretValueValidator
