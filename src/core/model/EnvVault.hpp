#pragma once

#include "core/model/EnvVariable.hpp"

#include <optional>
#include <vector>

namespace quorvel {

// The vault of one project folder.
struct EnvVault {
    Uuid id;
    std::string name;
    std::string projectPath;
    // The tracked dotenv file in the project folder (a name, not a path).
    std::optional<std::string> dotenvFileName;
    std::vector<EnvVariable> variables;
    Date updatedAt;

    friend bool operator==(const EnvVault& a, const EnvVault& b);
};

} // namespace quorvel
