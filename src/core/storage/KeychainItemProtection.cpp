/*
 * Builds the attributes of a keychain item that opens only in the owner's presence. It asks the
 * keychain for the access control first, so that a failure leaves nothing half-built.
 */
#include "core/storage/KeychainItemProtection.hpp"

#include "core/support/WipedString.hpp"

namespace quorvel::KeychainItemProtection {

KeychainAttributes protectedAttributes(Keychain& keychain, std::string data, std::string label,
                                       std::string description) {
    auto accessControl = keychain.createAccessControl(KeychainAccessibility::whenUnlockedThisDeviceOnly,
                                                      KeychainAccessControlFlags::userPresence);
    if (!accessControl) {
        // The caller gave the secret up by value and gets nothing back on failure, so this copy is
        // the last one to clear.
        wipe(data);
        throw QuorvelError::keychain("Unable to create Keychain user-presence access control.");
    }
    KeychainAttributes attributes;
    attributes.data = std::move(data);
    attributes.accessControl = *accessControl;
    attributes.label = std::move(label);
    attributes.description = std::move(description);
    return attributes;
}

} // namespace quorvel::KeychainItemProtection
