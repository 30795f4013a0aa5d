/*
 * Chooses sidebar and scope badges by matching case-folded text against fixed tables. vaultBadge
 * scans an ordered keyword table, while scopeTint compares whole scope names.
 */
#include "app/logic/WindowBadges.hpp"

#include "app/logic/Search.hpp"

#include <array>
#include <initializer_list>

namespace quorvel {

namespace {

struct BadgeRule {
    std::initializer_list<std::string_view> keywords;
    std::string_view symbol;
    BadgeTint tint;
};

// The table is built once on first call and shared afterwards. Order matters because the first row
// with any matching keyword wins, so "Backend Data" gets the curly braces rather than the
// cylinder.
const std::array<BadgeRule, 5>& badgeRules() {
    static const std::array<BadgeRule, 5> rules{{
        {{"mobile", "ios"}, "iphone", BadgeTint::ink},
        {{"api", "backend"}, "curlybraces", BadgeTint::green},
        {{"infra", "cloud"}, "icloud", BadgeTint::purple},
        {{"marketing", "site"}, "display", BadgeTint::orange},
        {{"data"}, "cylinder.split.1x2", BadgeTint::accent},
    }};
    return rules;
}

} // namespace

VaultBadge vaultBadge(std::string_view vaultName) {
    const std::string name = search::fold(vaultName);
    for (const BadgeRule& rule : badgeRules())
        for (std::string_view keyword : rule.keywords)
            if (search::contains(name, keyword))
                return {std::string(rule.symbol), rule.tint};
    // Reached when no keyword matched, including for an empty name.
    return {"globe", BadgeTint::accent};
}

// Compares the whole string after folding: "PROD" gives red, but "prod " with its trailing space
// falls through to muted.
BadgeTint scopeTint(std::string_view scope) {
    const std::string folded = search::fold(scope);
    if (folded == "production" || folded == "prod")
        return BadgeTint::red;
    if (folded == "staging" || folded == "stage")
        return BadgeTint::orange;
    if (folded == "development" || folded == "dev" || folded == "project")
        return BadgeTint::accent;
    if (folded == "local")
        return BadgeTint::green;
    return BadgeTint::muted;
}

} // namespace quorvel
