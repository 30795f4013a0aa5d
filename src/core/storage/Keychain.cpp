#include "core/storage/Keychain.hpp"

namespace quorvel {

QuorvelError keychainError(Keychain& keychain, KeychainStatus status) {
    if (auto message = keychain.errorMessage(status))
        return QuorvelError::keychain(std::move(*message));
    return QuorvelError::keychain("OSStatus " + std::to_string(status));
}

std::optional<std::string> readKeychainItem(Keychain& keychain, const KeychainItemQuery& query,
                                            const KeychainReadContext& context) {
    auto result = keychain.copyMatching(query, context);
    if (result.status == keychainItemNotFound)
        return std::nullopt;
    if (result.status != keychainSuccess || !result.data)
        throw keychainError(keychain, result.status);
    return std::move(result.data);
}

void writeKeychainItem(Keychain& keychain, const KeychainItemQuery& query,
                       const KeychainAttributes& attributes) {
    KeychainStatus status = keychain.update(query, attributes);
    if (status == keychainItemNotFound)
        status = keychain.add(query, attributes);
    if (status != keychainSuccess)
        throw keychainError(keychain, status);
}

} // namespace quorvel
