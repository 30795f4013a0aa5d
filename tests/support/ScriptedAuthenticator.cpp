/*
 * Implements the scripted prompt. Each unlock records its prompt, counts itself in waiting_, wakes
 * any waitForPrompts caller, then sleeps on the same condition variable while holding is on and
 * its reason matches. release clears holding and wakes them all, after which the current refusal,
 * if any, is rethrown. One mutex guards all the state.
 */
#include "support/ScriptedAuthenticator.hpp"

#include "core/auth/DeviceAuthError.hpp"

namespace quorvel::testing {

void ScriptedAuthenticator::unlock(const std::string& reason, const ApprovalSubject& subject) {
    std::unique_lock lock(mutex_);
    prompts_.push_back({reason, subject});
    ++waiting_;
    changed_.notify_all();
    // The reason is matched once, on entry. An empty held reason matches every prompt, and a
    // prompt that does not match passes straight through even while holding is on.
    const bool held = heldReason_.empty() || heldReason_ == reason;
    changed_.wait(lock, [&] { return !holding_ || !held; });
    --waiting_;
    // The refusal is read after the wait, so one set while a prompt is held still applies to it.
    if (refusal_)
        std::rethrow_exception(refusal_);
}

void ScriptedAuthenticator::refuseWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(error);
}

void ScriptedAuthenticator::cancel() {
    refuseWith(std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::userCancel)));
}

void ScriptedAuthenticator::approve() {
    std::lock_guard lock(mutex_);
    refusal_ = nullptr;
}

void ScriptedAuthenticator::holdPrompts(std::string reason) {
    std::lock_guard lock(mutex_);
    holding_ = true;
    heldReason_ = std::move(reason);
}

void ScriptedAuthenticator::waitForPrompts(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
}

void ScriptedAuthenticator::release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
}

int ScriptedAuthenticator::held() const {
    std::lock_guard lock(mutex_);
    return holding_ ? waiting_ : 0;
}

std::vector<ScriptedAuthenticator::Prompt> ScriptedAuthenticator::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

} // namespace quorvel::testing
