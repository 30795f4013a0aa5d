/*
 * Turns approval subjects, audit events and grants into the activity panel's texts, symbol names
 * and tints, and picks which events and grants the panel shows. Each function reads only its
 * arguments. historyOrder copies the newest events out, while visibleGrants returns a view into
 * the caller's vector, which must outlive it.
 */
#include "app/logic/ActivityTexts.hpp"

#include "app/logic/Separators.hpp"

#include <algorithm>

namespace quorvel {

std::string_view grantSymbol(const ApprovalSubject& subject) {
    return subject.isScoped() ? "scope" : "lock.open";
}

std::string approvalTitle(const ApprovalSubject& subject) {
    std::string title = subject.capability == ApprovalCapability::readSecrets ? "Read" : "Write";
    // A requester wins over any scope: a scoped subject with a requester still reads "Read for
    // <requester>", with no "scoped".
    if (subject.requester)
        return title + " for " + *subject.requester;
    // Presence alone counts here, so a key set that is set but empty still gives " scoped
    // approval", while approvalDetail skips an empty key set.
    if (!subject.vaultID && !subject.keySet && !subject.destination && !subject.command)
        return title + " approval";
    return title + " scoped approval";
}

std::optional<std::string> approvalDetail(const ApprovalSubject& subject) {
    std::vector<std::string> parts;
    if (subject.keySet && !subject.keySet->empty()) {
        std::string keys;
        for (const auto& key : *subject.keySet) {
            if (!keys.empty())
                keys += ", ";
            keys += key;
        }
        parts.push_back(std::move(keys));
    }
    if (const auto& destination = subject.destination)
        // The path itself for a file, not its "file:" id text.
        parts.push_back(destination->kind == ApprovalDestination::Kind::file
                            ? destination->path
                            : std::string(storedText(destination->kind)));
    if (subject.command)
        parts.push_back(*subject.command);
    if (parts.empty())
        return std::nullopt;
    // The separator goes only between parts: keys A and B plus the command run give "A, B", the
    // separator, then "run".
    std::string detail = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        detail += middleDotSeparator;
        detail += parts[i];
    }
    return detail;
}

std::string_view auditSymbol(AuditEvent::EventType type) {
    using Type = AuditEvent::EventType;
    switch (type) {
    case Type::importSecrets:
        return "arrow.down.to.line";
    case Type::exportSecrets:
        return "arrow.up.to.line";
    case Type::scan:
        return "doc.text.magnifyingglass";
    case Type::approval:
        return "checkmark.shield";
    case Type::revoke:
        return "xmark.shield";
    case Type::failedAuth:
        return "exclamationmark.triangle";
    case Type::vaultCreated:
        return "folder.badge.plus";
    case Type::vaultRenamed:
        return "pencil";
    case Type::vaultDeleted:
        return "trash";
    case Type::secretUpdated:
        return "key.fill";
    case Type::secretDeleted:
        return "key.slash";
    }
    // Reached only by a value that no case names; every listed type returns inside the switch.
    return "clock";
}

ActivityTint auditTint(AuditEvent::EventType type) {
    using Type = AuditEvent::EventType;
    switch (type) {
    case Type::importSecrets:
    case Type::approval:
    case Type::vaultCreated:
    case Type::secretUpdated:
        return ActivityTint::green;
    case Type::exportSecrets:
    case Type::scan:
    case Type::vaultRenamed:
        return ActivityTint::accent;
    case Type::revoke:
    case Type::failedAuth:
    case Type::vaultDeleted:
    case Type::secretDeleted:
        return ActivityTint::red;
    }
    // Same fallback as auditSymbol: an unnamed type gets the neutral tint.
    return ActivityTint::accent;
}

std::vector<AuditEvent> historyOrder(const std::vector<AuditEvent>& events, std::size_t limit) {
    // Sorts pointers rather than events, so only the events that are kept get copied.
    std::vector<const AuditEvent*> order;
    order.reserve(events.size());
    for (const auto& event : events)
        order.push_back(&event);
    std::stable_sort(order.begin(), order.end(),
                     [](const AuditEvent* a, const AuditEvent* b) { return a->occurredAt > b->occurredAt; });
    std::vector<AuditEvent> newest;
    // A limit of 0 gives an empty list, and a limit above the size gives every event.
    for (std::size_t i = 0; i < order.size() && i < limit; ++i)
        newest.push_back(*order[i]);
    return newest;
}

std::span<const AuthorizationGrant> visibleGrants(const std::vector<AuthorizationGrant>& grants) {
    // first() needs a count no larger than the size, hence the min: three grants give a span of
    // three, and ten give four.
    return std::span<const AuthorizationGrant>(grants).first(std::min(grants.size(), visibleGrantLimit));
}

} // namespace quorvel
