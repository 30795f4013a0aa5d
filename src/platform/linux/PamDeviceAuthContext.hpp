#pragma once

#include "core/auth/DeviceAuthContext.hpp"
#include "platform/linux/PamConversation.hpp"
#include "platform/linux/PamWorkers.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace quorvel {

// Device-owner authentication through PAM: the "quorvel" service, the account of the real user id,
// pam_authenticate (refusing an empty password) then pam_acct_mgmt, and always pam_end. The evaluation runs
// on a worker thread of its own; its reply comes exactly once: a success, or a DeviceAuthError (at once,
// without waiting for the module to finish, when the owner cancels, with userCancel, or when the
// conversation throws, such as its system cancel at quit). The worker belongs to a PamWorkers that joins
// it when the last of its holders goes: the factory's contexts share one, held by the factory, so a
// cancelled call returns without waiting for PAM to unwind.
class PamDeviceAuthContext final : public DeviceAuthContext {
public:
    // The PAM service name; fixed, never taken from the environment.
    static constexpr const char* serviceName = "quorvel";

    // Without workers of its own to join them, the context joins its worker when it goes.
    explicit PamDeviceAuthContext(std::shared_ptr<PamConversation> conversation,
                                  std::shared_ptr<PamWorkers> workers = nullptr);
    ~PamDeviceAuthContext() override;

    // A fresh context for each call of the authenticator, all sharing one conversation and one owner of
    // their workers; destroying the factory (and the last context) joins every worker, then lets go of
    // the conversation.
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
    // Last, so that it is joined before anything else goes.
    std::shared_ptr<PamWorkers> workers_;
};

} // namespace quorvel
