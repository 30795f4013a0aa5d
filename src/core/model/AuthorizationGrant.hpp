#pragma once

#include "core/model/ApprovalSubject.hpp"
#include "core/support/Date.hpp"

#include <string>

namespace quorvel {

// A request to approve a subject for `ttl` seconds.
struct ApprovalRequest {
    ApprovalSubject subject;
    double ttl = 0;

    friend bool operator==(const ApprovalRequest& a, const ApprovalRequest& b) = default;
};

// A subject that the device owner approved at `approvedAt`, valid until `expiresAt`.
struct AuthorizationGrant {
    ApprovalSubject subject;
    Date approvedAt;
    Date expiresAt;

    AuthorizationGrant(ApprovalSubject subject, Date approvedAt, Date expiresAt)
        : subject(std::move(subject)), approvedAt(approvedAt), expiresAt(expiresAt) {}
    // A grant for the bare capability, every other field of its subject absent.
    AuthorizationGrant(ApprovalCapability capability, Date approvedAt, Date expiresAt)
        : AuthorizationGrant(ApprovalSubject(capability), approvedAt, expiresAt) {}

    ApprovalCapability capability() const { return subject.capability; }

    // The expiry is strictly later than `moment`; `approvedAt` plays no part.
    bool isValid(Date moment) const { return expiresAt > moment; }

    // The grant's identity in lists: capability, vault, keys, destination, requester, command and the expiry
    // in seconds since 1970, joined with "::"; an absent field gives "*". `approvedAt` is not part of it.
    std::string id() const;

    friend bool operator==(const AuthorizationGrant& a, const AuthorizationGrant& b) = default;
};

// Seconds since 1970-01-01 UTC as the shortest plain decimal text that reads back to the same double,
// ending in ".0" when whole (the last part of a grant id).
std::string secondsSince1970Text(Date date);

} // namespace quorvel
