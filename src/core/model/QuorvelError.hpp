#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

// The core's one error type: every case carries, or is, a complete sentence for the user.
class QuorvelError : public std::exception {
public:
    enum class Kind {
        variableNotFound,
        invalidRequest,
        keychain,
        authenticationFailed,
        vaultNotFound,
        unauthorized
    };

    static QuorvelError variableNotFound(std::string key) { return {Kind::variableNotFound, std::move(key)}; }
    static QuorvelError invalidRequest(std::string message) {
        return {Kind::invalidRequest, std::move(message)};
    }
    static QuorvelError keychain(std::string message) { return {Kind::keychain, std::move(message)}; }
    static QuorvelError authenticationFailed(std::string message) {
        return {Kind::authenticationFailed, std::move(message)};
    }
    static QuorvelError vaultNotFound() { return {Kind::vaultNotFound, {}}; }
    static QuorvelError unauthorized() { return {Kind::unauthorized, {}}; }

    Kind kind() const noexcept { return kind_; }
    // The key or message the case carries; empty for the cases without one.
    const std::string& payload() const noexcept { return payload_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const QuorvelError& a, const QuorvelError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

protected:
    QuorvelError(Kind kind, std::string payload);

private:
    Kind kind_;
    std::string payload_;
    std::string description_;
};

} // namespace quorvel
