/*
 * Builds each error's user sentence once, at construction, so what() only hands back a stored
 * string.
 */
#include "core/model/QuorvelError.hpp"

namespace quorvel {

namespace {

// invalidRequest passes its message through as is, and vaultNotFound and unauthorized ignore the
// payload.
std::string describe(QuorvelError::Kind kind, const std::string& payload) {
    switch (kind) {
    case QuorvelError::Kind::variableNotFound:
        return "Variable not found: " + payload + ".";
    case QuorvelError::Kind::invalidRequest:
        return payload;
    case QuorvelError::Kind::keychain:
        return "Keychain error: " + payload;
    case QuorvelError::Kind::authenticationFailed:
        return "Authentication failed: " + payload;
    case QuorvelError::Kind::vaultNotFound:
        return "Vault not found.";
    case QuorvelError::Kind::unauthorized:
        return "This request is not authorized.";
    }
    return payload;
}

} // namespace

// description_ is declared after kind_ and payload_, so describe reads members that are already
// set.
QuorvelError::QuorvelError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describe(kind_, payload_)) {}

} // namespace quorvel
