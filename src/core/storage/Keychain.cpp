/*
 * Builds the read, write and error helpers shared by the keychain stores on the Keychain
 * interface, turning each status into data, success or a thrown QuorvelError::keychain.
 */
#include "core/storage/Keychain.hpp"

#include "core/support/WipedString.hpp"

namespace quorvel {

QuorvelError keychainError(Keychain& keychain, KeychainStatus status, std::optional<std::string> message) {
    // A message from the call itself wins over the system's text for the status.
    if (!message)
        message = keychain.errorMessage(status);
    if (message)
        return QuorvelError::keychain(std::move(*message));
    return QuorvelError::keychain("OSStatus " + std::to_string(status));
}

std::optional<std::string> readKeychainItem(Keychain& keychain, const KeychainItemQuery& query,
                                            const KeychainReadContext& context) {
    auto result = keychain.copyMatching(query, context);
    if (result.status == keychainItemNotFound)
        return std::nullopt;
    // Success without data counts as a failure; any data that came with a failure is wiped before
    // throwing.
    if (result.status != keychainSuccess || !result.data) {
        if (result.data)
            wipe(*result.data);
        throw keychainError(keychain, result.status, std::move(result.message));
    }
    return std::move(result.data);
}

void writeKeychainItem(Keychain& keychain, const KeychainItemQuery& query,
                       const KeychainAttributes& attributes) {
    KeychainResult result = keychain.update(query, attributes);
    // Add is tried only when update finds no item; any other update failure throws without adding.
    if (result.status == keychainItemNotFound)
        result = keychain.add(query, attributes);
    if (result.status != keychainSuccess)
        throw keychainError(keychain, result.status, std::move(result.message));
}

} // namespace quorvel
