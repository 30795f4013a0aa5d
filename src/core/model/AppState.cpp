/*
 * Builds the metadata copy of the state and recognizes one. The copy keeps the vaults with every
 * variable value cleared, the project secret uses and the audit events, and leaves secrets empty;
 * isRedacted accepts any state that has no secrets and no non-empty variable value.
 */
#include "core/model/AppState.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

AppState AppState::redactedForMetadata() const {
    AppState redacted;
    redacted.vaults = vaults;
    for (auto& vault : redacted.vaults)
        for (auto& variable : vault.variables)
            variable.value.clear();
    redacted.projectSecretUses = projectSecretUses;
    redacted.auditEvents = auditEvents;
    return redacted;
}

bool AppState::isRedacted() const {
    if (!secrets.empty())
        return false;
    for (const auto& vault : vaults)
        for (const auto& variable : vault.variables)
            if (!variable.value.empty())
                return false;
    return true;
}

// Compares member by member through equality::same.
bool operator==(const AppState& a, const AppState& b) {
    using equality::same;
    return same(a.vaults, b.vaults) && same(a.secrets, b.secrets) &&
           same(a.projectSecretUses, b.projectSecretUses) && same(a.auditEvents, b.auditEvents);
}

} // namespace quorvel
