#pragma once

#include "core/model/EnvVariable.hpp"

#include <string>
#include <string_view>

namespace quorvel::SecretValueValidator {

// True when the value's scalars hold three U+2022 in a row: a masked copy pasted in place of a secret.
bool containsRedactedPlaceholder(std::string_view value);

// Throws QuorvelError::invalidRequest when the value is a redacted placeholder.
void validate(std::string_view value, std::string_view key);
void validate(const EnvVariable& variable);

// key + " looks like a redacted placeholder. Paste the unmasked secret value instead."
std::string placeholderMessage(std::string_view key);

// How the interface shows a value: one U+2022 per character, at least 8 and at most 18; nothing when empty.
std::string maskedValue(std::string_view value);

} // namespace quorvel::SecretValueValidator
