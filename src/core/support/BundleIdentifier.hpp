#pragma once

#include <string_view>

namespace quorvel {

// The keyring service of both items, the data folder's name, the schema prefix and the application id.
inline constexpr std::string_view bundleIdentifier = "org.quorvel.Quorvel";

} // namespace quorvel
