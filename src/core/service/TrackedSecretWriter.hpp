#pragma once

#include "core/model/AppState.hpp"

#include <optional>
#include <string>
#include <unordered_map>

namespace quorvel {

// Writes variables of one vault into a state together with their secret records and the project uses
// of one dotenv file. It indexes the state once, so that an import of many variables stays linear.
// Only valid while nothing else changes the state's lists.
class TrackedSecretWriter {
public:
    // The file name is the one given, else the vault's tracked file, else ".env".
    TrackedSecretWriter(AppState& state, std::size_t vaultIndex,
                        const std::optional<std::string>& dotenvFileName);

    // Writes the variable's record (replacing the one with its id) and points the use of its key at it.
    const EnvVariable& writeSecret(const EnvVariable& variable, const std::optional<std::string>& source,
                                   Date now);
    // Replaces the vault's first variable with the same key in place, or appends.
    void placeByKey(const EnvVariable& variable);

private:
    AppState& state_;
    std::size_t vaultIndex_;
    std::string fileName_;
    std::unordered_map<Uuid, std::size_t> secretByID_;
    std::unordered_map<std::string, std::size_t> useByKey_;      // canonical key
    std::unordered_map<std::string, std::size_t> variableByKey_; // canonical key
};

} // namespace quorvel
