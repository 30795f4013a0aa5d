/*
 * Gives each audit event type its stored text through one table searched in both directions, and
 * compares events field by field.
 */
#include "core/model/AuditEvent.hpp"

#include "core/model/Equality.hpp"

#include <array>
#include <utility>

namespace quorvel {

namespace {

using Type = AuditEvent::EventType;

// One entry per enumerator: a type left out of the table would get an empty text, and its text
// would not read back.
constexpr std::array<std::pair<Type, std::string_view>, 11> storedTexts{{
    {Type::importSecrets, "import"},
    {Type::exportSecrets, "export"},
    {Type::scan, "scan"},
    {Type::approval, "approval"},
    {Type::revoke, "revoke"},
    {Type::failedAuth, "failed_auth"},
    {Type::vaultCreated, "vault_created"},
    {Type::vaultRenamed, "vault_renamed"},
    {Type::vaultDeleted, "vault_deleted"},
    {Type::secretUpdated, "secret_updated"},
    {Type::secretDeleted, "secret_deleted"},
}};

} // namespace

std::string_view storedText(AuditEvent::EventType type) {
    for (const auto& [candidate, text] : storedTexts)
        if (candidate == type)
            return text;
    // An empty view for a value not found in the table.
    return {};
}

std::optional<AuditEvent::EventType> eventTypeFromStoredText(std::string_view text) {
    for (const auto& [type, candidate] : storedTexts)
        if (candidate == text)
            return type;
    return std::nullopt;
}

bool operator==(const AuditEvent& a, const AuditEvent& b) {
    using equality::same;
    // Id, type and time must match exactly, while summary and details go through equality::same,
    // as subject texts do.
    return a.id == b.id && a.type == b.type && a.occurredAt == b.occurredAt && same(a.summary, b.summary) &&
           same(a.details, b.details);
}

} // namespace quorvel
