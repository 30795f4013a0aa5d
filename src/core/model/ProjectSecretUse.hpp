#pragma once

#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <optional>
#include <string>

namespace quorvel {

// Links a key of a project's dotenv file to the secret record holding its value.
struct ProjectSecretUse {
    Uuid id;
    std::string projectPath;
    std::string dotenvFileName;
    std::string key;
    std::optional<Uuid> secretID;
    Date importedAt;
    Date lastSeenAt;

    friend bool operator==(const ProjectSecretUse& a, const ProjectSecretUse& b);
};

} // namespace quorvel
