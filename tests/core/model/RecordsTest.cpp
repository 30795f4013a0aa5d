/*
 * Tests the plain model records: equality of EnvVariable and EnvVault, and the equality::same
 * helper for nested optionals, lists and maps of text. It also checks the stored texts of audit
 * event types, the ids of DuplicateHint and DetectedDotenvFile, and AppState's redaction for
 * metadata. Text fields compare by canonical Unicode equivalence, while other fields, dates
 * included, compare exactly.
 */
#include "core/model/AppState.hpp"
#include "core/model/DetectedDotenvFile.hpp"
#include "core/model/DuplicateHint.hpp"
#include "core/model/Equality.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {
const Date when = makeUtcDate(2026, 1, 2, 3, 4, 5);
// A project-scoped variable with a fresh id and the fixed time; copies share the id, so equality
// depends on the fields a test changes.
EnvVariable variable(std::string key, std::string value = "v") {
    return {Uuid::random(), key, value, "project", when};
}
} // namespace

TEST(Records, EqualityIsCanonicalEquivalence) {
    EnvVariable a = variable("CAF\xC3\x89");
    EnvVariable b = a;
    b.key = "CAFE\xCC\x81";
    EXPECT_EQ(a, b);
    // One microsecond makes the records unequal, so dates are not compared at whole seconds.
    b.updatedAt += std::chrono::microseconds(1);
    EXPECT_NE(a, b);
}

// Texts nested in optionals, lists and maps, in any order of nesting, compare by canonical equivalence.
TEST(Records, NestedTextsCompareCanonically) {
    using equality::same;
    using Strings = std::vector<std::string>;
    const std::string composed = "CAF\xC3\x89", decomposed = "CAFE\xCC\x81";
    EXPECT_TRUE(same(std::optional<Strings>(Strings{composed}), std::optional<Strings>(Strings{decomposed})));
    EXPECT_TRUE(same(std::vector<std::optional<std::string>>{composed, std::nullopt},
                     std::vector<std::optional<std::string>>{decomposed, std::nullopt}));
    EXPECT_TRUE(same(std::vector<Strings>{{composed}}, std::vector<Strings>{{decomposed}}));
    EXPECT_FALSE(same(std::optional<Strings>(Strings{composed}), std::optional<Strings>(Strings{"CAFE"})));
    // An empty list and an absent one are not the same.
    EXPECT_FALSE(same(std::optional<Strings>(Strings{}), std::optional<Strings>()));

    using Details = std::map<std::string, std::string>;
    // Map keys also compare canonically: each composed key matches the decomposed key in the other
    // map.
    EXPECT_TRUE(
        same(Details{{composed, decomposed}, {"a", "b"}}, Details{{decomposed, composed}, {"a", "b"}}));
    EXPECT_FALSE(same(Details{{composed, "1"}}, Details{{decomposed, "2"}}));
    // Equal values under different keys still make the maps differ.
    EXPECT_FALSE(same(Details{{composed, "1"}, {"a", "1"}}, Details{{decomposed, "1"}, {"b", "1"}}));
}

TEST(Records, VaultsCompareVariablesInOrder) {
    const EnvVariable x = variable("X"), y = variable("Y");
    EnvVault first{Uuid::random(), "v", "/p", std::nullopt, {x, y}, when};
    EnvVault second = first;
    EXPECT_EQ(first, second);
    // Variables compare by position, so the same two variables in another order differ.
    second.variables = {y, x};
    EXPECT_NE(first, second);
    second.variables = {x, y};
    second.dotenvFileName = ".env";
    EXPECT_NE(first, second);
}

TEST(Records, StoredTextsOfEventTypesAreExact) {
    using Type = AuditEvent::EventType;
    const std::vector<std::pair<Type, std::string>> texts = {
        {Type::importSecrets, "import"},
        {Type::exportSecrets, "export"},
        {Type::scan, "scan"},
        {Type::approval, "approval"},
        {Type::revoke, "revoke"},
        {Type::failedAuth, "failed_auth"},
        {Type::vaultCreated, "vault_created"},
        {Type::vaultRenamed, "vault_renamed"},
        {Type::vaultDeleted, "vault_deleted"},
        {Type::secretUpdated, "secret_updated"},
        {Type::secretDeleted, "secret_deleted"},
    };
    for (const auto& [type, text] : texts) {
        EXPECT_EQ(storedText(type), text);
        // Each text reads back to its type; reading is exact, so upper case and the empty text
        // give nothing.
        EXPECT_EQ(eventTypeFromStoredText(text), type) << text;
    }
    EXPECT_FALSE(eventTypeFromStoredText("IMPORT"));
    EXPECT_FALSE(eventTypeFromStoredText(""));
}

TEST(Records, Identities) {
    DuplicateHint hint{"API_TOKEN", {"/a", "/b"}, true, DuplicateHint::ConflictState::sameValue};
    // The id is the key and the name of the conflict state, joined with "::".
    EXPECT_EQ(hint.id(), "API_TOKEN::sameValue");
    hint.key = "DATABASE_URL";
    hint.conflictState = DuplicateHint::ConflictState::conflictingValues;
    EXPECT_EQ(hint.id(), "DATABASE_URL::conflictingValues");

    // With no project path given, it is taken as the folder holding the file, and the id is the
    // file path.
    const DetectedDotenvFile derived(".env", "/Users/dev/shop/.env", std::nullopt, {});
    EXPECT_EQ(derived.projectPath, "/Users/dev/shop");
    EXPECT_EQ(derived.id(), "/Users/dev/shop/.env");
    // A given project path is kept even though the file sits in a subfolder below it.
    const DetectedDotenvFile given(".env.local", "/Users/dev/shop/api/.env.local", "/Users/dev/shop", {});
    EXPECT_EQ(given.projectPath, "/Users/dev/shop");
}

TEST(Redaction, EmptiesValuesAndDropsSecretsKeepingEverythingElse) {
    AppState state;
    state.vaults.push_back({Uuid::random(),
                            "one",
                            "/one",
                            ".env",
                            {variable("A", "1"), variable("B", "2"), variable("C", "")},
                            when});
    state.vaults.push_back({Uuid::random(), "two", "/two", std::nullopt, {}, when});
    state.secrets.push_back({state.vaults[0].variables[0].id, "A", "1", "project", "f", "manual", when});
    state.projectSecretUses.push_back({Uuid::random(), "/one", ".env", "A", std::nullopt, when, when});
    state.auditEvents.push_back({Uuid::random(), AuditEvent::EventType::scan, when, "Scan", {{"k", "v"}}});

    // Redaction returns a copy: every variable value is emptied, the secrets list is emptied, and
    // all other fields, vaults, uses and events are kept.
    const AppState redacted = state.redactedForMetadata();
    ASSERT_EQ(redacted.vaults.size(), 2u);
    ASSERT_EQ(redacted.vaults[0].variables.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& before = state.vaults[0].variables[i];
        const auto& after = redacted.vaults[0].variables[i];
        EXPECT_EQ(after.value, "");
        EXPECT_EQ(after.id, before.id);
        EXPECT_EQ(after.key, before.key);
        EXPECT_EQ(after.scope, before.scope);
        EXPECT_EQ(after.updatedAt, before.updatedAt);
    }
    EXPECT_EQ(redacted.vaults[0].dotenvFileName, ".env");
    EXPECT_TRUE(redacted.vaults[1].variables.empty());
    EXPECT_TRUE(redacted.secrets.empty());
    EXPECT_EQ(redacted.projectSecretUses, state.projectSecretUses);
    EXPECT_EQ(redacted.auditEvents, state.auditEvents);
    EXPECT_EQ(state.vaults[0].variables[0].value, "1"); // the receiver is untouched

    // Redacting twice gives the same state, and isRedacted turns false once any secret is present,
    // even when every variable value is empty.
    EXPECT_TRUE(redacted.isRedacted());
    EXPECT_EQ(redacted.redactedForMetadata(), redacted);
    EXPECT_FALSE(state.isRedacted());
    AppState onlySecret = redacted;
    onlySecret.secrets = state.secrets;
    EXPECT_FALSE(onlySecret.isRedacted());
}
