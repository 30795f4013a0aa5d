#pragma once

#include "core/auth/DeviceAuthContext.hpp"
#include "platform/linux/PamConversation.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace quorvel {

// Device-owner authentication through PAM: the "quorvel" service, the account of the real user id,
// pam_authenticate (refusing an empty password) then pam_acct_mgmt, and always pam_end. The evaluation runs
// on a worker thread of its own; its reply comes exactly once: a success, or a DeviceAuthError (at once,
// with userCancel, when the owner cancels, without waiting for the module to finish).
class PamDeviceAuthContext final : public DeviceAuthContext {
public:
    // The PAM service name; fixed, never taken from the environment.
    static constexpr const char* serviceName = "quorvel";

    explicit PamDeviceAuthContext(std::shared_ptr<PamConversation> conversation);
    ~PamDeviceAuthContext() override;

    // A fresh context for each call of the authenticator, all sharing one conversation.
    static DeviceAuthContextFactory factory(std::shared_ptr<PamConversation> conversation);

    void setCancelTitle(std::string title) override { cancelTitle_ = std::move(title); }
    // The account entry of the real user id exists and PAM starts the service.
    Availability canEvaluate() override;
    // Starts the worker and returns at once. Only the first call of a context evaluates; a later one replies
    // with a DeviceAuthError at once.
    void evaluate(const std::string& reason, Reply reply) override;

    // Ready once the worker of evaluate() has ended, PAM included (after a cancel it may still be unwinding
    // when the reply has come), or once the context goes without having evaluated.
    std::shared_future<void> finished() const { return finished_; }

private:
    std::shared_ptr<PamConversation> conversation_;
    std::string cancelTitle_ = "Cancel";
    std::shared_ptr<std::promise<void>> done_;
    std::shared_future<void> finished_;
    bool started_ = false;
};

} // namespace quorvel
