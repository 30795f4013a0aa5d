#pragma once

#include "core/storage/Keychain.hpp"

#include <string>

// The attributes of an item that only opens in the device owner's presence.
namespace quorvel::KeychainItemProtection {

// Data, a user-presence access control (readable while unlocked, on this device only), label and
// description. Throws QuorvelError::keychain when the access control cannot be made, and then wipes the
// data it was given.
KeychainAttributes protectedAttributes(Keychain& keychain, std::string data, std::string label,
                                       std::string description);

} // namespace quorvel::KeychainItemProtection
