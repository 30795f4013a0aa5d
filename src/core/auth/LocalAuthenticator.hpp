#pragma once

#include "core/auth/Authenticating.hpp"
#include "core/auth/DeviceAuthContext.hpp"
#include "core/storage/AuthorizationGrantStoring.hpp"
#include "core/support/Date.hpp"

#include <memory>

namespace quorvel {

// The real gate: approves at once when the grant store holds a valid grant covering the subject, otherwise
// asks the device owner through a fresh platform context and waits for the one reply.
//
// Refusals: an error of the grant store, unchanged; QuorvelError::authenticationFailed with the platform's
// text or "No passkey, biometric, or device passcode is available." when it cannot ask; the platform's own
// error (DeviceAuthError) unchanged; QuorvelError::authenticationFailed("Authentication was rejected.")
// when the platform answers no without an error.
class LocalAuthenticator final : public Authenticating {
public:
    // Without a grant store every call prompts. `now` may be called from any thread.
    LocalAuthenticator(std::shared_ptr<AuthorizationGrantStoring> grantStore, Clock now,
                       DeviceAuthContextFactory makeContext);
    // Without a grant store and with the current time: what the desktop program builds.
    explicit LocalAuthenticator(DeviceAuthContextFactory makeContext)
        : LocalAuthenticator(nullptr, currentDate, std::move(makeContext)) {}

    using Authenticating::unlock;
    void unlock(const std::string& reason, const ApprovalSubject& subject) override;

    const std::shared_ptr<AuthorizationGrantStoring>& grantStore() const { return grantStore_; }

private:
    std::shared_ptr<AuthorizationGrantStoring> grantStore_;
    Clock now_;
    DeviceAuthContextFactory makeContext_;
};

} // namespace quorvel
