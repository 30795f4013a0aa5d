/*
 * Checks duplicateHints against hand-built inventories and against the service's own writes. Each
 * hint carries a key, the sorted distinct project paths of its uses, a flag and a conflict state;
 * in every case here the flag is true with sameValue and false with conflictingValues. The table
 * test rebuilds the store for each case and unlocks over it. The other tests compare a locked
 * service with the same one unlocked, or follow hints through set and delete calls.
 */
#include "ServiceFixture.hpp"
#include "core/support/Sha256.hpp"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

const Date when = makeUtcDate(2026, 1, 1);

// Builds an inventory directly: each entry is a record with its key and value, and the projects whose
// uses point to it.
struct Inventory {
    AppState state;
    // Each record stores sha256Hex of its value as the fingerprint and gets one use per listed
    // project; with no projects and live set, the record goes into the first vault instead,
    // created on demand, so a vault still references it.
    Uuid add(const std::string& key, const std::string& value, const std::vector<std::string>& projects,
             bool live = true) {
        const Uuid id = Uuid::random();
        state.secrets.push_back({id, key, value, "project", sha256Hex(value), std::nullopt, when});
        for (const auto& project : projects)
            state.projectSecretUses.push_back({Uuid::random(), project, ".env", key, id, when, when});
        if (live && projects.empty()) {
            if (state.vaults.empty())
                state.vaults.push_back({Uuid::random(), "v", "/v", std::nullopt, {}, when});
            state.vaults[0].variables.push_back({id, key, value, "project", when});
        }
        return id;
    }
};

} // namespace

using DuplicateHints = ServiceFixture;

// Keys compare case-sensitively but group across Unicode forms; a lone record never yields a hint
// however many uses it has; a repeated path is listed once; a record referenced only by a vault
// adds no path; one referenced by nothing is ignored; hints come sorted by key.
TEST_F(DuplicateHints, TableOfInventories) {
    using State = DuplicateHint::ConflictState;
    struct Case {
        const char* name;
        std::function<void(Inventory&)> build;
        std::vector<DuplicateHint> expected;
    };
    const std::vector<Case> cases = {
        {"empty", [](Inventory&) {}, {}},
        {"same value in two projects",
         [](Inventory& i) {
             i.add("TOKEN", "x", {"/b"});
             i.add("TOKEN", "x", {"/a"});
         },
         {{"TOKEN", {"/a", "/b"}, true, State::sameValue}}},
        {"three values",
         [](Inventory& i) {
             i.add("DB", "1", {"/c"});
             i.add("DB", "2", {"/a"});
             i.add("DB", "3", {"/b"});
         },
         {{"DB", {"/a", "/b", "/c"}, false, State::conflictingValues}}},
        {"case differs",
         [](Inventory& i) {
             i.add("token", "x", {"/a"});
             i.add("TOKEN", "x", {"/b"});
         },
         {}},
        {"one record with many uses",
         [](Inventory& i) {
             i.add("ONE", "x", {"/a", "/b", "/c"});
         },
         {}},
        {"a record without uses",
         [](Inventory& i) {
             i.add("K", "1", {"/a"});
             i.add("K", "2", {});
         },
         {{"K", {"/a"}, false, State::conflictingValues}}},
        {"no uses at all",
         [](Inventory& i) {
             i.add("K", "1", {});
             i.add("K", "1", {});
         },
         {{"K", {}, true, State::sameValue}}},
        {"a path listed once",
         [](Inventory& i) {
             i.add("K", "1", {"/a", "/a"});
             i.add("K", "1", {"/a"});
         },
         {{"K", {"/a"}, true, State::sameValue}}},
        {"an unreferenced record is ignored",
         [](Inventory& i) {
             i.add("K", "1", {"/a"});
             i.add("K", "2", {}, false);
         },
         {}},
        {"canonically equal keys group",
         [](Inventory& i) {
             // Grouped with the decomposed spelling below, and the hint is reported under this
             // spelling.
             i.add("CAF\xC3\x89", "1", {"/a"});
             i.add("CAFE\xCC\x81", "1", {"/b"});
         },
         {{"CAF\xC3\x89", {"/a", "/b"}, true, State::sameValue}}},
        {"sorted by key",
         [](Inventory& i) {
             i.add("Z", "1", {"/a"});
             i.add("Z", "1", {"/b"});
             i.add("A", "1", {"/a"});
             i.add("A", "2", {"/b"});
         },
         {{"A", {"/a", "/b"}, false, State::conflictingValues}, {"Z", {"/a", "/b"}, true, State::sameValue}}},
    };
    for (const auto& c : cases) {
        Inventory inventory;
        c.build(inventory);
        // A fresh store per case keeps records of earlier cases out, and unlocked then starts the
        // service over it.
        store = std::make_shared<MemoryStateStore>();
        store->item = inventory.state;
        unlocked();
        EXPECT_EQ(service->duplicateHints(), c.expected) << c.name;
    }
}

// Before the unlock, the two vaults' K values cannot be told apart and count as the same; reading
// the real 1 and 2 turns the hint to conflicting.
TEST_F(DuplicateHints, LockedServicesHaveNoRecordsExceptHydratedLegacyOnes) {
    AppState legacy;
    legacy.vaults.push_back(
        {Uuid::random(), "a", "/a", std::nullopt, {{Uuid::random(), "K", "1", "p", when}}, when});
    legacy.vaults.push_back(
        {Uuid::random(), "b", "/b", std::nullopt, {{Uuid::random(), "K", "2", "p", when}}, when});
    store->item = legacy;
    store->metadata = legacy.redactedForMetadata();
    start();
    // Hydrated from the redacted copy, every record carries the empty value's fingerprint.
    EXPECT_EQ(
        service->duplicateHints(),
        (std::vector<DuplicateHint>{{"K", {"/a", "/b"}, true, DuplicateHint::ConflictState::sameValue}}));
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    EXPECT_EQ(service->duplicateHints()[0].conflictState, DuplicateHint::ConflictState::conflictingValues);
}

// These vaults track no file, so only records written by setVariable are compared; changing b's
// value flips the state, and deleting it leaves one record, which yields no hint.
TEST_F(DuplicateHints, ComeFromTheServicesOwnWrites) {
    unlocked();
    const EnvVault a = addVault("a", false);
    const EnvVault b = addVault("b", false);
    service->setVariable(a.id, "TOKEN", "same", "project");
    service->setVariable(b.id, "TOKEN", "same", "project");
    EXPECT_EQ(service->duplicateHints().at(0).conflictState, DuplicateHint::ConflictState::sameValue);
    service->setVariable(b.id, "TOKEN", "different", "project");
    EXPECT_EQ(service->duplicateHints().at(0).conflictState, DuplicateHint::ConflictState::conflictingValues);
    service->deleteVariable(b.id, variable(b.id, "TOKEN")->id);
    EXPECT_TRUE(service->duplicateHints().empty());
}
