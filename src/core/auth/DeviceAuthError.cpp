/*
 * Builds the platform's authentication refusal, replacing an empty message with a fixed sentence
 * chosen by the code.
 */
#include "core/auth/DeviceAuthError.hpp"

namespace quorvel {

DeviceAuthError::DeviceAuthError(Code code, std::string message)
    : code_(code), message_(message.empty() ? defaultMessage(code) : std::move(message)) {}

std::string DeviceAuthError::defaultMessage(Code code) {
    switch (code) {
    case Code::userCancel:
        return "Authentication was cancelled.";
    case Code::systemCancel:
        return "Authentication was cancelled by the system.";
    case Code::failed:
        return "The password was not accepted.";
    case Code::lockedOut:
        return "Too many failed attempts: authentication is locked for now.";
    case Code::notAvailable:
        return "Device-owner authentication is not available.";
    }
    // This is reached only for a value outside the five enumerators, such as one made by casting
    // an integer.
    return "Device-owner authentication did not succeed.";
}

} // namespace quorvel
