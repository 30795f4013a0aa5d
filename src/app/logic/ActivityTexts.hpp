#pragma once

#include "core/model/ApprovalSubject.hpp"
#include "core/model/AuditEvent.hpp"
#include "core/model/AuthorizationGrant.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The theme colour an activity icon is drawn in.
enum class ActivityTint { green, accent, red };

inline constexpr std::size_t visibleGrantLimit = 4;
inline constexpr std::size_t visibleEventLimit = 8;

// "lock.open" for a subject without any scope, else "scope".
std::string_view grantSymbol(const ApprovalSubject& subject);
// "Read"/"Write", then " for <requester>", " approval" or " scoped approval".
std::string approvalTitle(const ApprovalSubject& subject);
// The key set, the destination and the command joined by " · "; nothing when none is there.
std::optional<std::string> approvalDetail(const ApprovalSubject& subject);

std::string_view auditSymbol(AuditEvent::EventType type);
ActivityTint auditTint(AuditEvent::EventType type);

// The newest events first (equal times keep their order), at most `limit`; the input is not changed.
std::vector<AuditEvent> historyOrder(const std::vector<AuditEvent>& events,
                                     std::size_t limit = visibleEventLimit);
// The first grants, in list order.
std::span<const AuthorizationGrant> visibleGrants(const std::vector<AuthorizationGrant>& grants);

} // namespace quorvel
