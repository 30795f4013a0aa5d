/*
 * Tests KeychainSecretText::encode, which rewrites JSON text so that no brace appears inside any
 * string while the text still parses to the same document. onlyStructureHasBraces checks that rule
 * with a small scan that tracks whether it is inside a string. The first test runs the encoder
 * over values mixing braces with quotes, backslashes and non-ASCII text, and the second checks
 * that KeychainStore and KeychainAuthorizationGrantStore write their items this way. An item
 * written earlier with raw braces must still load to the same state.
 */
#include "core/storage/KeychainSecretText.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/storage/KeychainAuthorizationGrantStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "support/InMemoryKeychain.hpp"
#include "support/TemporaryDirectory.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace quorvel;
using quorvel::testing::InMemoryKeychain;
using quorvel::testing::TemporaryDirectory;

namespace {

// Values whose braces a provider would take for its placeholders, next to the quotes and backslashes that
// decide where a JSON string ends.
const std::vector<std::string> bracedValues{
    "a{TITLE}b{USERNAME}c", "${USERNAME}", "{REF:P@I:0}", "{S:x}", "}{", R"(\"{\\}\")", "\\",
    R"({"a":1})",           "{{}}",        "é{ü}€",       "plain"};

// The vault name and folder carry braces too, so more than the values are tested; each value goes
// into its own variable, named K0, K1 and so on.
AppState stateHolding(const std::vector<std::string>& values) {
    const Date when = makeUtcDate(2026, 5, 6);
    AppState state;
    EnvVault vault{Uuid::random(), "shop{TITLE}", "/home/dev/{URL}", ".env", {}, when};
    for (std::size_t i = 0; i < values.size(); ++i)
        vault.variables.push_back({Uuid::random(), "K" + std::to_string(i), values[i], "project", when});
    state.vaults.push_back(std::move(vault));
    return state;
}

// Whether every brace of the text lies outside its strings, as the document's own structure.
bool onlyStructureHasBraces(const std::string& document) {
    bool quoted = false;
    for (std::size_t i = 0; i < document.size(); ++i) {
        // Inside a string a backslash skips the next character, so an escaped quote does not end
        // the string; in "\"{" the brace is still inside the string and the function returns
        // false.
        if (quoted && document[i] == '\\')
            ++i;
        else if (document[i] == '"')
            quoted = !quoted;
        else if (quoted && (document[i] == '{' || document[i] == '}'))
            return false;
    }
    return true;
}

} // namespace

TEST(KeychainSecretTextTest, BracesInStringsAreEscapedAndTheDocumentReadsTheSame) {
    for (const auto& value : bracedValues) {
        SCOPED_TRACE(::testing::PrintToString(value));
        // Three objects (the top level, the "nested" value, and {"x": value} in the list) and a
        // key that itself has braces, so escaping must reach keys as well as values.
        const nlohmann::json document{{"{key}", value}, {"nested", {{"list", {value, {{"x", value}}}}}}};
        const std::string plain = document.dump();
        const std::string encoded = KeychainSecretText::encode(plain);
        EXPECT_EQ(nlohmann::json::parse(encoded), document);
        EXPECT_TRUE(onlyStructureHasBraces(encoded)) << encoded;
        // Only the three objects' own braces may remain, so the key's braces must have been
        // escaped as well.
        EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '{'), 3) << "the three objects keep theirs";
        // For the brace-free values ("\\" and "plain"), encoding must return the text byte for
        // byte.
        if (value.find_first_of("{}") == std::string::npos) {
            const std::string unbraced = nlohmann::json{{"key", {value}}}.dump();
            EXPECT_EQ(KeychainSecretText::encode(unbraced), unbraced) << "no brace in its strings: its bytes";
        }
    }
}

// Both items are kept so; an item written before, with its braces as they are, reads as it always did.
TEST(KeychainSecretTextTest, BothItemsKeepNoBraceInTheirStringsAndOlderItemsStillRead) {
    const auto keychain = std::make_shared<InMemoryKeychain>();
    const TemporaryDirectory dir;
    KeychainStore store(keychain, "org.quorvel.Quorvel", "vault-state", dir / "vault-metadata.json");
    const AppState state = stateHolding(bracedValues);
    // The vault's name, folder and values all hold braces, yet the stored item must have none
    // inside its strings and must load back equal.
    store.saveState(state);
    const auto item = keychain->item({"org.quorvel.Quorvel", "vault-state"});
    ASSERT_TRUE(item && item->data);
    EXPECT_TRUE(onlyStructureHasBraces(*item->data));
    EXPECT_EQ(item->data->find("{TITLE}"), std::string::npos);
    EXPECT_EQ(store.loadState(), state);

    // An item as written before braces were escaped: the plain compact encoding, raw braces and
    // all.
    keychain->putItem(
        {"org.quorvel.Quorvel", "vault-state"},
        {AppStateJson::encodeAppState(state, JsonLayout::compact), std::nullopt, std::nullopt, "", ""});
    EXPECT_EQ(store.loadState(), state) << "an older item, braces unescaped";

    KeychainAuthorizationGrantStore grants(keychain, "org.quorvel.Quorvel", "grants");
    const Date when = makeUtcDate(2026, 5, 6);
    const std::vector<AuthorizationGrant> stored{
        {ApprovalCapability::readSecrets, when, when + std::chrono::hours(1)}};
    // The grant store escapes its item the same way.
    grants.saveGrants(stored);
    const auto grantItem = keychain->item({"org.quorvel.Quorvel", "grants"});
    ASSERT_TRUE(grantItem && grantItem->data);
    EXPECT_TRUE(onlyStructureHasBraces(*grantItem->data));
    EXPECT_EQ(grants.loadGrants(), stored);
}
