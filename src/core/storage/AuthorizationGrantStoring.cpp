#include "core/storage/AuthorizationGrantStoring.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/model/TextRequirement.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The latest moment whose ISO 8601 text has a four-digit year, so that a stored grant reads back.
const Date latestStorableDate = makeUtcDate(9999, 12, 31, 23, 59, 59);

Date expiryOf(double ttl, Date at) {
    if (!std::isfinite(ttl) || ttl <= 0)
        throw QuorvelError::invalidRequest(
            "The time to live of an approval must be a finite number of seconds "
            "greater than zero.");
    const double room = std::chrono::duration<double>(latestStorableDate - at).count();
    if (!(ttl <= room))
        throw QuorvelError::invalidRequest("The time to live of an approval is too long: the approval would "
                                           "expire after the year 9999.");
    return at + std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(ttl));
}

// A stored grant list must be writable as JSON, so every text of a new grant is UTF-8.
void requireStorableTexts(const ApprovalSubject& subject) {
    if (subject.keySet)
        for (const auto& key : *subject.keySet)
            text::requireValidUtf8(key, "A key of the approval");
    if (subject.destination)
        text::requireValidUtf8(subject.destination->path, "The destination path of the approval");
    if (subject.requester)
        text::requireValidUtf8(*subject.requester, "The requester of the approval");
    if (subject.command)
        text::requireValidUtf8(*subject.command, "The command of the approval");
}

} // namespace

std::vector<AuthorizationGrant> AuthorizationGrantStoring::validGrants(Date at) {
    std::vector<AuthorizationGrant> grants = loadGrants();
    std::erase_if(grants, [&](const AuthorizationGrant& grant) { return !grant.isValid(at); });
    return grants;
}

bool AuthorizationGrantStoring::hasValidGrant(const ApprovalSubject& subject, Date at) {
    for (const auto& grant : validGrants(at)) {
        if (grant.subject == subject)
            return true;
        if (subject.capability == ApprovalCapability::readSecrets &&
            grant.capability() == ApprovalCapability::writeSecrets) {
            ApprovalSubject asRead = grant.subject;
            asRead.capability = ApprovalCapability::readSecrets;
            if (asRead == subject)
                return true;
        }
    }
    return false;
}

bool AuthorizationGrantStoring::hasValidGrant(ApprovalCapability capability, Date at) {
    return hasValidGrant(ApprovalSubject(capability), at);
}

AuthorizationGrant AuthorizationGrantStoring::approve(const ApprovalRequest& request, Date at) {
    AuthorizationGrant grant(request.subject, at, expiryOf(request.ttl, at));
    requireStorableTexts(request.subject);
    std::vector<AuthorizationGrant> grants = validGrants(at);
    std::erase_if(grants, [&](const AuthorizationGrant& kept) { return kept.subject == request.subject; });
    grants.push_back(grant);
    saveGrants(grants);
    return grant;
}

AuthorizationGrant AuthorizationGrantStoring::approve(ApprovalCapability capability, double ttl, Date at) {
    return approve(ApprovalRequest{ApprovalSubject(capability), ttl}, at);
}

void AuthorizationGrantStoring::revokeAllGrants() {
    saveGrants({});
}

} // namespace quorvel
