#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

// The platform operations that device-owner authentication needs. One context serves one evaluation and is
// then released.
class DeviceAuthContext {
public:
    struct Availability {
        bool available = false;
        // Why not, in the platform's words, when it says.
        std::optional<std::string> errorDescription;
    };

    // Called exactly once per evaluation, on any thread: success without error means approved; an error is
    // the platform's own (a DeviceAuthError on this system) and is passed on unchanged.
    using Reply = std::function<void(bool success, std::exception_ptr error)>;

    virtual ~DeviceAuthContext() = default;

    // The label of the prompt's cancel button.
    virtual void setCancelTitle(std::string title) = 0;
    // Whether the device owner can be asked at all.
    virtual Availability canEvaluate() = 0;
    // Starts the one evaluation and returns; `reason` is shown by the prompt.
    virtual void evaluate(const std::string& reason, Reply reply) = 0;
};

// Makes a fresh context for each call; callable from any thread.
using DeviceAuthContextFactory = std::function<std::unique_ptr<DeviceAuthContext>()>;

} // namespace quorvel
