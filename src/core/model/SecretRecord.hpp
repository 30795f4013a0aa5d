#pragma once

#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <optional>
#include <string>

namespace quorvel {

// One stored secret value; present only in the full state.
struct SecretRecord {
    Uuid id;
    std::string key;
    std::string value;
    std::string scope;
    // Lower-case hexadecimal SHA-256 of the value's UTF-8 bytes.
    std::string valueFingerprint;
    // "manual", "legacy" or the path of the dotenv file it came from.
    std::optional<std::string> source;
    Date updatedAt;

    friend bool operator==(const SecretRecord& a, const SecretRecord& b);
};

} // namespace quorvel
