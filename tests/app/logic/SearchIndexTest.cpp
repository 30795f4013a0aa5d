/*
 * Tests the search helpers over a small AppState. They cover tokenizing and folding typed text,
 * filtering vaults by name or path, and filtering one vault's variables by key or scope. They also
 * cover searching keys across vaults narrowed by include and exclude terms, and the badge and tint
 * chosen for vault names and scopes. Results come back as positions into state.vaults and each
 * vault's variables, which the helpers here turn back into readable names before comparing.
 * sample() supplies the fixed data every index test reads, including non-ASCII text to exercise
 * Unicode folding.
 */
#include "app/logic/SearchIndex.hpp"

#include "app/logic/Search.hpp"
#include "app/logic/WindowBadges.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The id is random, so tests compare keys and names rather than whole variables.
EnvVariable variable(std::string key, std::string value, std::string scope) {
    return {Uuid::random(), std::move(key), std::move(value), std::move(scope), {}};
}

EnvVault vault(std::string name, std::string path, std::vector<EnvVariable> variables = {}) {
    return {Uuid::random(), std::move(name), std::move(path), std::nullopt, std::move(variables), {}};
}

// The keys of the hits, each as "vault name/KEY".
std::vector<std::string> hitNames(const AppState& state, const std::vector<SearchHit>& hits) {
    // Indexes without bounds checks, so every hit must point at a vault and variable position that
    // exists in state.
    std::vector<std::string> names;
    for (const SearchHit& hit : hits)
        names.push_back(state.vaults[hit.vault].name + "/" +
                        state.vaults[hit.vault].variables[hit.variable].key);
    return names;
}

std::vector<std::string> vaultNames(const AppState& state, const std::vector<std::size_t>& positions) {
    std::vector<std::string> names;
    for (std::size_t position : positions)
        names.push_back(state.vaults[position].name);
    return names;
}

// Web Shop holds keys in both cases and a value "url" that must never match. DATABASE_URL repeats
// in three vaults. The last vault uses accented letters and ß in its name, path and key, and a
// capitalised scope.
AppState sample() {
    AppState state;
    state.vaults.push_back(
        vault("Web Shop", "/home/dev/code/shop",
              {variable("DATABASE_URL", "postgres://url", "project"), variable("url_base", "x", "local"),
               variable("API_TOKEN", "url", "db-prod")}));
    state.vaults.push_back(vault("Billing", "/srv/api/billing", {variable("DATABASE_URL", "y", "prod")}));
    state.vaults.push_back(vault("Web", "/home/dev/legacy-web", {variable("DATABASE_URL", "z", "project")}));
    state.vaults.push_back(
        vault("Ünïcode Straße", "/home/dev/ÄPFEL", {variable("ÉCOLE_KEY", "v", "Project")}));
    return state;
}

// Only comma, space, line feed and tab split terms, so a semicolon stays inside a term. Empty
// pieces are dropped, terms are lower-cased, and duplicates are kept. The carriage return and
// no-break space rows show those characters are trimmed from a term's ends.
TEST(SearchText, TokensSplitAtCommaSpaceLineFeedAndTabOnly) {
    struct Case {
        std::string typed;
        std::vector<std::string> terms;
    };
    const std::vector<Case> cases = {
        {"prod, staging\tweb", {"prod", "staging", "web"}},
        {" , \n,, \n", {}},
        {"a;b", {"a;b"}},
        {"Web,web", {"web", "web"}},
        {"API\r", {"api"}},
        {"\u00a0shop\u00a0", {"shop"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search::tokens(c.typed), c.terms) << c.typed;
}

// query trims surrounding whitespace, including line feed and tab, and folds case beyond ASCII, so
// É becomes é.
TEST(SearchText, QueryIsTrimmedAndFoldedBeyondAscii) {
    EXPECT_EQ(search::query("  DB_\n"), "db_");
    EXPECT_EQ(search::query("\tÉCOLE "), "école");
    EXPECT_EQ(search::fold("STRASSE"), "strasse");
    // Canonically equal texts fold alike: "e" with a combining acute against the composed "é".
    EXPECT_EQ(search::fold("E\u0301cole"), search::fold("\u00c9cole"));
}

// A blank query keeps every vault in stored order. The query is trimmed and folded but not split:
// "shop /home" finds nothing, although shop is in Web Shop's name and /home in its path, because
// the whole text must appear within one of the two.
TEST(SearchIndex, VaultFilterMatchesNameOrPath) {
    const AppState state = sample();
    const SearchIndex index(state);
    struct Case {
        std::string query;
        std::vector<std::string> vaults;
    };
    const std::vector<Case> cases = {
        {"", {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        {"   \n", {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        {"  API ", {"Billing"}},
        {"web\n", {"Web Shop", "Web"}},
        {"dev", {"Web Shop", "Web", "Ünïcode Straße"}},
        {"äpfel", {"Ünïcode Straße"}},
        {"shop /home", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vaultNames(state, index.filteredVaults(c.query)), c.vaults) << "query: " << c.query;
}

// Row numbers are positions within vault 0, Web Shop. An out-of-range vault index gives an empty
// list rather than failing.
TEST(SearchIndex, VariableFilterMatchesKeyOrScopeNeverValue) {
    const AppState state = sample();
    const SearchIndex index(state);
    struct Case {
        std::string filter;
        std::vector<std::size_t> rows;
    };
    const std::vector<Case> cases = {
        {"", {0, 1, 2}},  {"   ", {0, 1, 2}},
        {" db ", {2}},    // API_TOKEN by its scope db-prod; no key holds "db"
        {"URL", {0, 1}},  // url_base by key; API_TOKEN's value "url" never counts
        {"postgres", {}}, // a value alone never matches
        {"LOCAL", {1}},   {"project", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.filteredVariables(0, c.filter), c.rows) << "filter: " << c.filter;
    EXPECT_TRUE(index.filteredVariables(99, "").empty());
}

// results matches the folded query against keys only, in vault order and then variable order,
// across the vaults that searchedVaults keeps. A vault is kept when it matches any include term,
// if there are any, and none of the exclude terms. Each term is tested on the name and the path
// separately.
TEST(SearchIndex, AllVariableSearchRules) {
    const AppState state = sample();
    const SearchIndex index(state);
    struct Case {
        std::string query, include, exclude;
        std::vector<std::string> hits;
        std::vector<std::string> searched;
    };
    const std::vector<Case> cases = {
        // The same key in three vaults: three hits, in vault order; every vault searched.
        {"database",
         "",
         "",
         {"Web Shop/DATABASE_URL", "Billing/DATABASE_URL", "Web/DATABASE_URL"},
         {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        // Upper-case query; keys in either case; the value "url" of API_TOKEN is no hit.
        {"URL",
         "",
         "",
         {"Web Shop/DATABASE_URL", "Web Shop/url_base", "Billing/DATABASE_URL", "Web/DATABASE_URL"},
         {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        // Include "web, api": "Web Shop" by name, "Billing" by its path /srv/api/.
        {"database",
         "web, api",
         "",
         {"Web Shop/DATABASE_URL", "Billing/DATABASE_URL", "Web/DATABASE_URL"},
         {"Web Shop", "Billing", "Web"}},
        // Exclusion wins over inclusion: "Web" lives under legacy-web.
        {"database", "web", "legacy", {"Web Shop/DATABASE_URL"}, {"Web Shop"}},
        // Blank queries give no hits whatever the vault terms say.
        {"   ", "web", "", {}, {"Web Shop", "Web"}},
        {"", "", "", {}, {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        // A term never spans the space between name and path.
        {"école", "straße/home", "", {}, {}},
        {"école", "", "", {"Ünïcode Straße/ÉCOLE_KEY"}, {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        // Scopes and vault names are never matched by the query.
        {"prod", "", "", {}, {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
        {"billing", "", "", {}, {"Web Shop", "Billing", "Web", "Ünïcode Straße"}},
    };
    // Both checks run for every row, so the vault filter is verified even where the query gives no
    // hits.
    for (const Case& c : cases) {
        EXPECT_EQ(hitNames(state, index.results(c.query, c.include, c.exclude)), c.hits)
            << c.query << " | " << c.include << " | " << c.exclude;
        EXPECT_EQ(vaultNames(state, index.searchedVaults(c.include, c.exclude)), c.searched)
            << c.include << " | " << c.exclude;
    }
}

// The first keyword found in the name, matched regardless of case as BACKEND shows, decides symbol
// and tint; Mobile API shows which keyword wins when two are present. A name with no keyword gets
// globe on accent.
TEST(WindowBadges, VaultBadgeFromTheFirstMatchingKeyword) {
    struct Case {
        std::string name;
        std::string symbol;
        BadgeTint tint;
    };
    const std::vector<Case> cases = {
        {"Studios", "iphone", BadgeTint::ink},
        {"Rapid Deploy", "curlybraces", BadgeTint::green},
        {"Cloud Infra", "icloud", BadgeTint::purple},
        {"Website", "display", BadgeTint::orange},
        {"Metadata", "cylinder.split.1x2", BadgeTint::accent},
        {"Mobile API", "iphone", BadgeTint::ink},
        {"Shop", "globe", BadgeTint::accent},
        {"BACKEND", "curlybraces", BadgeTint::green},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vaultBadge(c.name), (VaultBadge{c.symbol, c.tint})) << c.name;
}

// Lower-casing is the only normalisation: a leading space leaves prod unmatched and muted, as are
// an empty or unknown scope. Several spellings share a tint, such as prod and production for red,
// and project and dev for accent.
TEST(WindowBadges, ScopeTintComparesTheLowerCasedScopeExactly) {
    EXPECT_EQ(scopeTint("PROD"), BadgeTint::red);
    EXPECT_EQ(scopeTint("production"), BadgeTint::red);
    EXPECT_EQ(scopeTint(" prod"), BadgeTint::muted);
    EXPECT_EQ(scopeTint("Stage"), BadgeTint::orange);
    EXPECT_EQ(scopeTint("Project"), BadgeTint::accent);
    EXPECT_EQ(scopeTint("dev"), BadgeTint::accent);
    EXPECT_EQ(scopeTint("local"), BadgeTint::green);
    EXPECT_EQ(scopeTint(""), BadgeTint::muted);
    EXPECT_EQ(scopeTint("qa"), BadgeTint::muted);
}

} // namespace
} // namespace quorvel
