#pragma once

#include <exception>

namespace quorvel {

// Thrown by a scan whose stop token was triggered; it is no failure to show the user.
class DotenvScanCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The scan for .env files was cancelled."; }
};

} // namespace quorvel
