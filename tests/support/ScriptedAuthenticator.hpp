#pragma once

#include "core/auth/Authenticating.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::testing {

// Stands in for the person at the prompt: approves, refuses with a chosen error, or holds the
// prompt open until the test releases it.
class ScriptedAuthenticator : public Authenticating {
public:
    using Authenticating::unlock;
    void unlock(const std::string& reason, const ApprovalSubject& subject) override;

    // Every later prompt throws this error.
    void refuseWith(std::exception_ptr error);
    // Every later prompt is cancelled by the person (DeviceAuthError, user cancel).
    void cancel();
    void approve();

    // Prompts (all of them, or those with this reason) block until release(); waitForPrompts(n)
    // returns once n prompts are waiting.
    void holdPrompts(std::string reason = {});
    void waitForPrompts(int count);
    void release();
    // The prompts held open right now; none once released, even before their threads wake.
    int held() const;

    struct Prompt {
        std::string reason;
        ApprovalSubject subject;
    };
    std::vector<Prompt> prompts() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::exception_ptr refusal_;
    bool holding_ = false;
    std::string heldReason_;
    int waiting_ = 0;
    std::vector<Prompt> prompts_;
};

} // namespace quorvel::testing
