#pragma once

#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <string>

namespace quorvel {

// One KEY=value entry of a vault; the secret record holding its value has the same id.
struct EnvVariable {
    Uuid id;
    std::string key;
    std::string value;
    std::string scope;
    Date updatedAt;

    friend bool operator==(const EnvVariable& a, const EnvVariable& b);
};

} // namespace quorvel
