#pragma once

#include "core/cli/QorvExportDestination.hpp"
#include "core/support/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// A `qorv export` request: the vault, where its variables go, which keys (none means all) and who asks.
struct QorvExportCommand {
    Uuid vaultID;
    QorvExportDestination destination;
    std::vector<std::string> keys;
    std::optional<std::string> requester;

    // Reads the words after `export`; throws QuorvelError::invalidRequest with the text the tool shows.
    // Standard output is only reachable with the explicit --allow-secret-stdout.
    static QorvExportCommand parse(const std::vector<std::string>& arguments);

    friend bool operator==(const QorvExportCommand& a, const QorvExportCommand& b);
};

} // namespace quorvel
