#pragma once

#include "core/cli/QorvSetInput.hpp"
#include "core/support/Uuid.hpp"

#include <string>
#include <vector>

namespace quorvel {

// A `qorv set` request: the vault, the key as typed, how the value is read, and the scope.
struct QorvSetCommand {
    Uuid vaultID;
    std::string key;
    QorvSetInput input;
    std::string scope;

    // Reads the words after `set`; throws QuorvelError::invalidRequest with the text the tool shows.
    // A value word is refused so that no secret travels through the argument list.
    static QorvSetCommand parse(const std::vector<std::string>& arguments);

    friend bool operator==(const QorvSetCommand& a, const QorvSetCommand& b);
};

} // namespace quorvel
