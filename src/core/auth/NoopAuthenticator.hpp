#pragma once

#include "core/auth/Authenticating.hpp"

namespace quorvel {

// Approves every subject at once: no check, no prompt.
class NoopAuthenticator final : public Authenticating {
public:
    using Authenticating::unlock;
    void unlock(const std::string&, const ApprovalSubject&) override {}
};

} // namespace quorvel
