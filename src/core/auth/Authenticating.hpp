#pragma once

#include "core/model/ApprovalSubject.hpp"

#include <string>

namespace quorvel {

// The gate before every read or change of secret values. A blocking call: it returns when the subject is
// approved and throws when it is refused. The caller runs it on a worker thread, with no lock held, since it
// may wait for the device owner. Implementations add `using Authenticating::unlock;`.
class Authenticating {
public:
    virtual ~Authenticating() = default;

    // `reason` is shown to the device owner by the prompt.
    virtual void unlock(const std::string& reason, const ApprovalSubject& subject) = 0;

    // The subject of the bare capability, every other field absent; errors pass through unchanged.
    void unlock(const std::string& reason, ApprovalCapability capability) {
        unlock(reason, ApprovalSubject(capability));
    }
};

} // namespace quorvel
