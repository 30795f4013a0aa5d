#pragma once

#include "core/auth/DeviceAuthContext.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::testing {

// Scripts the platform side of device-owner authentication and records what the authenticator asked.
// One script serves every context that its factory makes.
struct FakeDeviceAuthScript {
    bool available = true;
    std::optional<std::string> availabilityError;
    // The reply of an evaluation: an error wins over the flag.
    bool success = true;
    std::exception_ptr error;
    // Reply from another thread, after evaluate() has returned, as a platform may.
    bool replyOnOtherThread = false;
    // Send the reply this many times (only the first may count).
    int replyCount = 1;

    FakeDeviceAuthScript() = default;
    FakeDeviceAuthScript(const FakeDeviceAuthScript&) = delete;
    FakeDeviceAuthScript& operator=(const FakeDeviceAuthScript&) = delete;
    // Waits for the reply threads.
    ~FakeDeviceAuthScript();

    std::mutex mutex;
    std::vector<std::thread> replyThreads;
    int contextsMade = 0;
    int evaluations = 0;
    std::vector<std::string> cancelTitles;
    std::vector<std::string> reasons;
};

DeviceAuthContextFactory fakeDeviceAuthContexts(std::shared_ptr<FakeDeviceAuthScript> script);

} // namespace quorvel::testing
