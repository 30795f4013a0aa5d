#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The theme colours a badge of the window is tinted with; the Qt layer maps them to EnvTheme (purple is
// the system purple, which the theme does not name).
enum class BadgeTint { ink, green, purple, orange, accent, red, muted };

struct VaultBadge {
    std::string symbol;
    BadgeTint tint;
    bool operator==(const VaultBadge&) const = default;
};

// The sidebar badge of a vault, from keywords in its lower-cased name (never its path); the first
// matching line of the table wins.
VaultBadge vaultBadge(std::string_view vaultName);

// The colour of a scope badge: the lower-cased scope, untrimmed, compared exactly.
BadgeTint scopeTint(std::string_view scope);

} // namespace quorvel
