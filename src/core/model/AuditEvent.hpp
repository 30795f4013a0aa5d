#pragma once

#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct AuditEvent {
    enum class EventType {
        importSecrets,
        exportSecrets,
        scan,
        approval,
        revoke,
        failedAuth,
        vaultCreated,
        vaultRenamed,
        vaultDeleted,
        secretUpdated,
        secretDeleted,
    };

    Uuid id;
    EventType type;
    Date occurredAt;
    std::string summary;
    std::map<std::string, std::string> details;

    friend bool operator==(const AuditEvent& a, const AuditEvent& b);
};

// The text that stands for the kind in stored documents.
std::string_view storedText(AuditEvent::EventType type);
// An exact, case-sensitive match against the stored texts.
std::optional<AuditEvent::EventType> eventTypeFromStoredText(std::string_view text);

} // namespace quorvel
