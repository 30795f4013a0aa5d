#include "core/auth/LocalAuthenticator.hpp"

#include "core/model/QuorvelError.hpp"

#include <condition_variable>
#include <mutex>

namespace quorvel {

namespace {

// Where the platform's reply lands; the waiting call takes it once it has come.
struct ReplySlot {
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;
    bool success = false;
    std::exception_ptr error;
};

} // namespace

LocalAuthenticator::LocalAuthenticator(std::shared_ptr<AuthorizationGrantStoring> grantStore, Clock now,
                                       DeviceAuthContextFactory makeContext)
    : grantStore_(std::move(grantStore)), now_(now ? std::move(now) : Clock(currentDate)),
      makeContext_(std::move(makeContext)) {}

void LocalAuthenticator::unlock(const std::string& reason, const ApprovalSubject& subject) {
    if (grantStore_ && grantStore_->hasValidGrant(subject, now_()))
        return;

    std::unique_ptr<DeviceAuthContext> context = makeContext_ ? makeContext_() : nullptr;
    if (!context)
        throw QuorvelError::authenticationFailed("No passkey, biometric, or device passcode is available.");
    context->setCancelTitle("Cancel");

    const DeviceAuthContext::Availability availability = context->canEvaluate();
    if (!availability.available)
        throw QuorvelError::authenticationFailed(availability.errorDescription.value_or(
            "No passkey, biometric, or device passcode is available."));

    // The slot is shared with the reply, which may come on another thread after this call has returned.
    auto slot = std::make_shared<ReplySlot>();
    context->evaluate(reason, [slot](bool success, std::exception_ptr error) {
        std::lock_guard lock(slot->mutex);
        if (slot->done)
            return; // only the first reply counts
        slot->done = true;
        slot->success = success;
        slot->error = std::move(error);
        slot->arrived.notify_all();
    });

    std::unique_lock lock(slot->mutex);
    slot->arrived.wait(lock, [&] { return slot->done; });
    if (slot->error)
        std::rethrow_exception(slot->error);
    if (!slot->success)
        throw QuorvelError::authenticationFailed("Authentication was rejected.");
}

} // namespace quorvel
