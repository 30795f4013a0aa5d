#pragma once

#include <string_view>

namespace quorvel::accounts {

// The accounts of the program's two keyring items, under the service bundleIdentifier. The command-line
// tool must read the same items.
inline constexpr std::string_view vaultState = "vault-state";
inline constexpr std::string_view authorizationGrants = "authorization-grants";

} // namespace quorvel::accounts
