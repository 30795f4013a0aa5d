#include "core/storage/AuthorizationGrantStoring.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/model/TextRequirement.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvel {

namespace {

// A stored grant writes its dates with four-digit years: an expiry outside them could not be read back.
const Date earliestStorableDate = makeUtcDate(0, 1, 1);
const Date firstUnstorableDate = makeUtcDate(10000, 1, 1);

// A time to live of zero or less gives a grant that is stored but never valid.
Date expiryOf(double ttl, Date at) {
    if (!std::isfinite(ttl))
        throw QuorvelError::invalidRequest(
            "The time to live of an approval must be a finite number of seconds.");
    const auto tooLong = [] {
        return QuorvelError::invalidRequest("The time to live of an approval is too long: the approval would "
                                            "expire after the year 9999.");
    };
    const auto tooFarBelowZero = [] {
        return QuorvelError::invalidRequest(
            "The time to live of an approval is too far below zero: the approval "
            "would expire before the year 0.");
    };
    // In whole microseconds, the date's unit. Far beyond any storable span it is refused as a double, so
    // that the conversion cannot overflow; within it, the expiry is checked exactly.
    const double microseconds = std::round(ttl * 1e6);
    constexpr double beyondAnySpan = 1e18;
    if (!(microseconds < beyondAnySpan))
        throw tooLong();
    if (!(microseconds > -beyondAnySpan))
        throw tooFarBelowZero();
    const Date expiry = at + std::chrono::microseconds(static_cast<std::int64_t>(microseconds));
    if (expiry >= firstUnstorableDate)
        throw tooLong();
    if (expiry < earliestStorableDate)
        throw tooFarBelowZero();
    return expiry;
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
