#pragma once

#include <exception>
#include <string>

namespace quorvel {

// The platform's own refusal of device-owner authentication. It passes through the core unchanged and is
// never wrapped in a QuorvelError.
class DeviceAuthError : public std::exception {
public:
    enum class Code { userCancel, systemCancel, failed, lockedOut, notAvailable };

    // With an empty message, what() is the code's own sentence.
    explicit DeviceAuthError(Code code, std::string message = {});

    Code code() const noexcept { return code_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The code's own sentence, such as "Authentication was cancelled.".
    static std::string defaultMessage(Code code);

private:
    Code code_;
    std::string message_;
};

} // namespace quorvel
