#pragma once

#include "core/model/AuditEvent.hpp"
#include "core/model/EnvVault.hpp"
#include "core/model/ProjectSecretUse.hpp"
#include "core/model/SecretRecord.hpp"

#include <vector>

namespace quorvel {

// The one persisted document.
struct AppState {
    std::vector<EnvVault> vaults;
    std::vector<SecretRecord> secrets;
    std::vector<ProjectSecretUse> projectSecretUses;
    std::vector<AuditEvent> auditEvents;

    // The metadata copy: every variable value emptied and no secret records.
    AppState redactedForMetadata() const;
    bool isRedacted() const;

    friend bool operator==(const AppState& a, const AppState& b);
};

} // namespace quorvel
