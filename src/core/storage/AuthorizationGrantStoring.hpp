#pragma once

#include "core/model/AuthorizationGrant.hpp"
#include "core/support/Date.hpp"

#include <vector>

namespace quorvel {

// Where approval grants are kept, and the rules every grant store shares. The moment is always passed in:
// nothing here reads the clock. Errors of loadGrants() and saveGrants() pass through unchanged.
class AuthorizationGrantStoring {
public:
    virtual ~AuthorizationGrantStoring() = default;

    // Every stored grant, expired ones included, in stored order; an empty list when nothing is stored.
    virtual std::vector<AuthorizationGrant> loadGrants() = 0;
    // Replaces the whole stored list.
    virtual void saveGrants(const std::vector<AuthorizationGrant>& grants) = 0;

    // The grants whose expiry is strictly later than `at`, in stored order. Writes nothing.
    std::vector<AuthorizationGrant> validGrants(Date at);

    // A valid grant whose subject equals `subject` in all six fields, or a valid write grant equal to it in
    // the other five when `subject` asks to read. No wildcards: an absent field matches only an absent field.
    bool hasValidGrant(const ApprovalSubject& subject, Date at);
    // The same for the bare capability: only an unscoped grant satisfies it.
    bool hasValidGrant(ApprovalCapability capability, Date at);

    // Stores a grant for the request's subject (as given, not normalised again) from `at` for `ttl` seconds,
    // after dropping the grants no longer valid at `at` and those for exactly the same subject; the new
    // grant goes at the end. A time to live of zero or less stores a grant that is never valid. A time to
    // live that is not finite, or whose expiry would lie outside the years 0 to 9999, or a subject holding
    // text that is not UTF-8, is refused with QuorvelError::invalidRequest before anything is read.
    AuthorizationGrant approve(const ApprovalRequest& request, Date at);
    AuthorizationGrant approve(ApprovalCapability capability, double ttl, Date at);

    // Stores an empty list.
    void revokeAllGrants();
};

} // namespace quorvel
