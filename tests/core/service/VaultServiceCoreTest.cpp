/*
 * Tests the vault service's start, unlock and reload cycle against the fake store and approval
 * prompt from ServiceFixture. At start the service reads only the redacted metadata copy. Unlock
 * prompts first and then reads the protected item, and reload reads it again and merges the audit
 * history. The tests trigger failures through the store's fail hooks and the prompt's refuse mode.
 * They then check the load and save counters and which copy, metadata or protected item, received
 * the write. The rule checked again and again is that the full state is not saved while the
 * protected state is unread.
 */
#include "ServiceFixture.hpp"
#include "core/support/Sha256.hpp"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// One fixed moment stamps every record, so saved and expected states can be compared with plain
// equality.
const Date when = makeUtcDate(2026, 5, 1, 12);

// The vault variable, the secret record and the project-secret use share one id, so the use links
// the vault key to its record. The fingerprint is the SHA-256 hex of the value, the same form the
// loaded state is checked against later.
AppState stateWithSecret(const std::string& value = "s3cr3t") {
    AppState state;
    EnvVariable variable{Uuid::random(), "API_TOKEN", value, "project", when};
    state.vaults.push_back({Uuid::random(), "shop", "/home/dev/shop", ".env", {variable}, when});
    state.secrets.push_back({variable.id, "API_TOKEN", value, "project", sha256Hex(value), "manual", when});
    state.projectSecretUses.push_back(
        {Uuid::random(), "/home/dev/shop", ".env", "API_TOKEN", variable.id, when, when});
    return state;
}

// Each event gets a fresh id and empty details; the summary defaults to "e" where its text does
// not matter.
AuditEvent event(AuditEvent::EventType type, Date at, std::string summary = "e") {
    return {Uuid::random(), type, at, std::move(summary), {}};
}

} // namespace

using VaultServiceCore = ServiceFixture;

// A load count of zero and no prompt mean the protected item was not touched at start. The working
// copy still has its vault, but with the value blanked and no secret records.
TEST_F(VaultServiceCore, ConstructionReadsOnlyTheRedactedCopy) {
    store->seed(stateWithSecret());
    start();
    EXPECT_EQ(store->loadStateCount, 0);
    EXPECT_TRUE(prompt->prompts().empty());
    ASSERT_EQ(state().vaults.size(), 1u);
    EXPECT_EQ(state().vaults[0].variables[0].value, "");
    EXPECT_TRUE(state().secrets.empty());
    EXPECT_FALSE(service->hasLoadedSecretState());
}

// With nothing stored, start gives a default-built AppState rather than an error.
TEST_F(VaultServiceCore, NoStoredStateStartsEmpty) {
    start();
    EXPECT_EQ(state(), AppState{});
}

// The error thrown by loadMetadata leaves the constructor as it was thrown; the message prefix
// comes from QuorvelError::keychain.
TEST_F(VaultServiceCore, ConstructionFailsWithTheStoreError) {
    // Only the metadata read is overridden, so the failure happens during construction and not at
    // a later unlock.
    struct BrokenStore : MemoryStateStore {
        AppState loadMetadata() override { throw QuorvelError::keychain("broken"); }
    };
    EXPECT_TRUE(throwsError<QuorvelError>([&] { VaultService(std::make_shared<BrokenStore>(), prompt); },
                                          "Keychain error: broken"));
}

// A legacy document has vault variables but no secret records and no uses. The service rebuilds
// both from the variables: at start from the redacted copy, so the values are empty, and again
// after unlock from the real item.
TEST_F(VaultServiceCore, LegacyDocumentsAreHydratedOnStartAndAgainOnLoad) {
    AppState legacy = stateWithSecret("real value");
    legacy.secrets.clear();
    legacy.projectSecretUses.clear();
    // With the vault's file name reset, the rebuilt use must still get ".env", as checked below.
    legacy.vaults[0].dotenvFileName.reset();
    legacy.vaults.push_back({Uuid::random(),
                             "api",
                             "/home/dev/api",
                             ".env.local",
                             {{Uuid::random(), "PORT", "8080", "local", when}},
                             when});
    store->item = legacy;
    // The metadata is seeded with the redacted form, the same shape the service itself writes.
    store->metadata = legacy.redactedForMetadata();

    start();
    const AppState started = state();
    ASSERT_EQ(started.secrets.size(), 2u);
    EXPECT_EQ(started.secrets[0].value, "");
    // The fingerprint is the hash of the empty string, because the redacted copy carries no value.
    EXPECT_EQ(started.secrets[0].valueFingerprint, sha256Hex(""));
    EXPECT_EQ(started.secrets[0].source, "legacy");
    EXPECT_EQ(started.secrets[0].id, legacy.vaults[0].variables[0].id);
    ASSERT_EQ(started.projectSecretUses.size(), 2u);
    EXPECT_EQ(started.projectSecretUses[0].dotenvFileName, ".env");
    EXPECT_EQ(started.projectSecretUses[1].dotenvFileName, ".env.local");
    EXPECT_EQ(started.projectSecretUses[1].secretID, legacy.vaults[1].variables[0].id);

    // Unlock reads the protected item and rebuilds the records, now with the real value and its
    // real fingerprint.
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    const AppState loaded = state();
    ASSERT_EQ(loaded.secrets.size(), 2u);
    EXPECT_EQ(loaded.secrets[0].value, "real value");
    EXPECT_EQ(loaded.secrets[0].valueFingerprint, sha256Hex("real value"));
    // The rewritten metadata copy now holds the uses, so the next start adds nothing.
    EXPECT_EQ(store->metadata->projectSecretUses.size(), 2u);
    VaultService again(store, prompt, files);
    // A second service finds uses in the rewritten metadata, so it skips rebuilding; the redacted
    // copy holds no secret records, so the list stays empty.
    EXPECT_TRUE(again.snapshot()->secrets.empty());
}

// The seeded state already has a use, so start builds no records even though the redacted copy
// lacks them.
TEST_F(VaultServiceCore, UsesWithoutRecordsAreNotHydrated) {
    store->seed(stateWithSecret());
    start();
    EXPECT_TRUE(state().secrets.empty());
    EXPECT_EQ(state().projectSecretUses.size(), 1u);
}

// Each unlock prompts with its own capability, but the protected item is read only once; the
// second unlock reuses the loaded state.
TEST_F(VaultServiceCore, UnlockingTwicePromptsTwiceAndLoadsOnce) {
    store->seed(stateWithSecret());
    start();
    service->unlock("first", ApprovalCapability::readSecrets);
    service->unlock("second", ApprovalCapability::writeSecrets);
    EXPECT_EQ(prompt->prompts().size(), 2u);
    EXPECT_EQ(prompt->prompts()[1].subject, ApprovalSubject(ApprovalCapability::writeSecrets));
    EXPECT_EQ(store->loadStateCount, 1);
    EXPECT_EQ(state().secrets[0].value, "s3cr3t");
    // After the load, the vault variable's value is filled in again from the protected item.
    EXPECT_EQ(state().vaults[0].variables[0].value, "s3cr3t");
}

// The refusal is rethrown with its original type and message. A failedAuth event is recorded whose
// reason is the unlock text and whose error is the refusal message.
TEST_F(VaultServiceCore, ARefusedPromptIsRecordedAndPassedOnUnchanged) {
    store->seed(stateWithSecret());
    start();
    prompt->refuseWith(std::make_exception_ptr(std::runtime_error("Cancelled by the user.")));
    EXPECT_TRUE(throwsError<std::runtime_error>(
        [&] { service->unlock("Unlock Quorvel", ApprovalCapability::readSecrets); },
        "Cancelled by the user."));
    ASSERT_EQ(state().auditEvents.size(), 1u);
    const AuditEvent failed = state().auditEvents[0];
    EXPECT_EQ(failed.type, AuditEvent::EventType::failedAuth);
    EXPECT_EQ(failed.summary, "Authentication failed");
    EXPECT_EQ(failed.details, (std::map<std::string, std::string>{{"reason", "Unlock Quorvel"},
                                                                  {"error", "Cancelled by the user."}}));
    // Locked: only the metadata copy was written, never the protected item.
    EXPECT_EQ(store->saveStateCount, 0);
    EXPECT_EQ(store->metadata->auditEvents.size(), 1u);

    // The failed-auth event written only to metadata survives the later load. The first full save,
    // triggered here by addVault, carries it into the protected item.
    prompt->approve();
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    EXPECT_EQ(state().auditEvents, std::vector<AuditEvent>{failed});
    addVault("blog", false);
    EXPECT_EQ(store->item->auditEvents, std::vector<AuditEvent>{failed});
}

// The prompt is approved but the store read fails. That is not a failed authentication, so no
// audit event is added and the state stays unloaded; the next unlock prompts and reads again.
TEST_F(VaultServiceCore, AFailingLoadIsNoFailedAuthenticationAndIsRetried) {
    store->seed(stateWithSecret());
    start();
    bool fail = true;
    // The lambda captures fail by reference, so setting it to false below lets the retry succeed.
    store->failLoadState = [&] { return fail; };
    EXPECT_TRUE(throwsError<QuorvelError>([&] { service->unlock("Unlock", ApprovalCapability::readSecrets); },
                                          "Keychain error: The item could not be read."));
    EXPECT_TRUE(state().auditEvents.empty());
    EXPECT_FALSE(service->hasLoadedSecretState());
    fail = false;
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    EXPECT_EQ(prompt->prompts().size(), 2u);
    EXPECT_EQ(store->loadStateCount, 2);
    EXPECT_TRUE(service->hasLoadedSecretState());
}

// The load succeeds and only the following metadata write throws. The loaded flag and the secrets
// stay in place; unlock does not roll back the load.
TEST_F(VaultServiceCore, AFailingMetadataWriteAfterTheLoadKeepsTheLoadedState) {
    store->seed(stateWithSecret());
    start();
    store->failSaveMetadata = [] { return true; };
    EXPECT_TRUE(
        throwsError<std::runtime_error>([&] { service->unlock("Unlock", ApprovalCapability::readSecrets); },
                                        "The metadata file could not be written."));
    EXPECT_TRUE(service->hasLoadedSecretState());
    EXPECT_EQ(state().secrets.size(), 1u);
}

// On an unlocked service, reload reads again without a new prompt: still one prompt, two loads.
TEST_F(VaultServiceCore, ReloadReadsAgainWithoutPromptAndMergesTheHistory) {
    AppState stored = stateWithSecret();
    const AuditEvent shared = event(AuditEvent::EventType::scan, when, "loaded copy");
    stored.auditEvents.push_back(shared);
    store->seed(stored);
    unlocked();
    service->reload("Reload");
    EXPECT_EQ(prompt->prompts().size(), 1u);
    EXPECT_EQ(store->loadStateCount, 2);

    // Events whose save failed are held in memory only; the failed save leaves the protected state
    // unread, so the reload asks first.
    const AuditEvent memoryOnly = event(AuditEvent::EventType::approval, when + std::chrono::seconds(5));
    // The failing item write throws, but memoryOnly stays in memory and the protected state counts
    // as unread, so the next reload must prompt.
    store->failSaveState = [] { return true; };
    EXPECT_TRUE(throwsError<QuorvelError>([&] { service->recordAuditEvent(memoryOnly); },
                                          "Keychain error: The item could not be written."));
    AuditEvent sharedEdited = shared;
    sharedEdited.summary = "memory copy";
    service->recordAuditEvent(sharedEdited); // unread: only the metadata copy is written
    store->failSaveState = [] { return false; };
    // An event added straight to the item, five seconds before the shared one, so the merge has to
    // sort it to the front.
    store->item->auditEvents.push_back(event(AuditEvent::EventType::revoke, when - std::chrono::seconds(5)));

    service->reload("Reload");
    EXPECT_EQ(prompt->prompts().size(), 2u);
    EXPECT_EQ(store->loadStateCount, 3);
    const auto events = state().auditEvents;
    // Three events remain: the revoke from the item, one copy of the shared event (same id in both
    // copies), and memoryOnly.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, AuditEvent::EventType::revoke); // oldest first
    EXPECT_EQ(events[1].summary, "loaded copy");              // the loaded copy wins
    EXPECT_EQ(events[2], memoryOnly);                         // a memory-only event survives
}

// When locked, reload prompts first. A refusal is recorded with the reload text as its reason,
// nothing is read, and the event reaches the metadata copy.
TEST_F(VaultServiceCore, ARefusedReloadIsRecordedAsAFailedAuthentication) {
    store->seed(stateWithSecret());
    start();
    prompt->refuseWith(std::make_exception_ptr(std::runtime_error("Cancelled by the user.")));
    EXPECT_TRUE(throwsError<std::runtime_error>([&] { service->reload("Reloaded after app activation"); },
                                                "Cancelled by the user."));
    ASSERT_EQ(state().auditEvents.size(), 1u);
    EXPECT_EQ(state().auditEvents[0].type, AuditEvent::EventType::failedAuth);
    EXPECT_EQ(state().auditEvents[0].details.at("reason"), "Reloaded after app activation");
    EXPECT_EQ(store->loadStateCount, 0);
    EXPECT_EQ(store->metadata->auditEvents, state().auditEvents);
}

// A reason may quote a key that was never checked: the record replaces its bad bytes and is saved.
TEST_F(VaultServiceCore, AFailedAuthenticationNamingAKeyThatIsNotUtf8IsStillSaved) {
    // The refusal comes before the key is checked. The reason is built as "Store <key> in the
    // system keyring.", and both it and the error have their bad bytes replaced, so the metadata
    // save succeeds.
    store->seed(stateWithSecret());
    start();
    const Uuid vaultID = stateWithSecret().vaults[0].id;
    prompt->refuseWith(std::make_exception_ptr(std::runtime_error("No \xFF.")));
    EXPECT_TRUE(throwsError<std::runtime_error>(
        [&] { service->setVariable(vaultID, "CAF\xC9", "v", "project"); }, "No \xFF."));
    ASSERT_EQ(store->metadata->auditEvents.size(), 1u);
    const auto& details = store->metadata->auditEvents[0].details;
    EXPECT_EQ(details.at("reason"), "Store CAF\xEF\xBF\xBD in the system keyring.");
    EXPECT_EQ(details.at("error"), "No \xEF\xBF\xBD.");

    // And the service saves on as before.
    prompt->approve();
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    service->recordAuditEvent(event(AuditEvent::EventType::approval, when));
    EXPECT_EQ(store->item->auditEvents.size(), 2u);
}

// Each bad text field is refused with its own message and nothing is kept in memory. A valid event
// recorded afterwards is still saved.
TEST_F(VaultServiceCore, AnAuditEventThatIsNotUtf8IsRefusedAndNothingIsRecorded) {
    unlocked();
    AuditEvent badSummary = event(AuditEvent::EventType::approval, when, "caf\xE9");
    AuditEvent badName = event(AuditEvent::EventType::approval, when);
    badName.details["caf\xE9"] = "x";
    AuditEvent badValue = event(AuditEvent::EventType::approval, when);
    badValue.details["path"] = "/home/caf\xE9";
    const std::vector<std::pair<AuditEvent, std::string>> cases = {
        {badSummary, "The audit event summary is not valid UTF-8 text."},
        {badName, "An audit event detail name is not valid UTF-8 text."},
        {badValue, "An audit event detail is not valid UTF-8 text."},
    };
    // Each case pairs an event with the exact message its refusal must carry.
    for (const auto& [e, message] : cases)
        EXPECT_TRUE(throwsError<QuorvelError>([&] { service->recordAuditEvent(e); }, message));
    EXPECT_TRUE(state().auditEvents.empty());
    service->recordAuditEvent(event(AuditEvent::EventType::approval, when));
    EXPECT_EQ(store->item->auditEvents.size(), 1u);
}

// A summary is stored with a bound, cut between scalars, whether it is recorded now or was stored
// before, so one huge event cannot make every later save too large.
TEST_F(VaultServiceCore, AnAuditSummaryIsStoredWithABound) {
    // The bound is 1024 bytes. In cut, the two-byte é plus 1019 x's plus the three-byte ellipsis
    // add up to 1024. The recorded summary starts with one extra "x", so its cut version keeps
    // 1018 x's.
    const std::string huge = "\u00e9" + std::string(1 << 20, 'x');
    const std::string cut = "\u00e9" + std::string(1024 - 2 - 3, 'x') + "\u2026";
    AppState stored = stateWithSecret();
    stored.auditEvents.push_back(event(AuditEvent::EventType::approval, when, huge));
    store->seed(stored);
    start();
    // This event is recorded while locked, so it first goes only to metadata. It is still cut, and
    // it survives the merge when unlock reads the item.
    AuditEvent recorded = event(AuditEvent::EventType::approval, when, "x" + huge);
    service->recordAuditEvent(recorded);
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    service->recordAuditEvent(event(AuditEvent::EventType::approval, when, "short"));
    ASSERT_EQ(store->item->auditEvents.size(), 3u);
    // Index 0 is the event that was already stored huge; it was bounded when the full state was
    // saved.
    EXPECT_EQ(store->item->auditEvents[0].summary, cut);
    EXPECT_EQ(store->item->auditEvents[1].summary, "x\u00e9" + std::string(1024 - 3 - 3, 'x') + "\u2026");
    EXPECT_EQ(store->item->auditEvents[2].summary, "short");
}

// When locked, reload asks for readSecrets and then loads the protected state.
TEST_F(VaultServiceCore, ReloadWhileLockedPromptsForReading) {
    store->seed(stateWithSecret());
    start();
    service->reload("Reloaded after app activation");
    ASSERT_EQ(prompt->prompts().size(), 1u);
    EXPECT_EQ(prompt->prompts()[0].subject, ApprovalSubject(ApprovalCapability::readSecrets));
    EXPECT_TRUE(service->hasLoadedSecretState());
}

// Nothing is loaded, so recording writes only metadata. That write throws, but the event is kept
// in the working state.
TEST_F(VaultServiceCore, AnAuditEventWhoseSaveFailsStaysInMemory) {
    start();
    store->failSaveMetadata = [] { return true; };
    const AuditEvent e = event(AuditEvent::EventType::approval, when);
    EXPECT_TRUE(throwsError<std::runtime_error>([&] { service->recordAuditEvent(e); },
                                                "The metadata file could not be written."));
    EXPECT_EQ(state().auditEvents, std::vector<AuditEvent>{e});
}

// The stored records are API_TOKEN (named by the seeded use), OLD (named by a use for .env.local)
// and ORPHAN (named by no use). Only ORPHAN is dropped on save, and the survivors keep their
// order.
TEST_F(VaultServiceCore, SavingDropsOnlyRecordsThatNothingNames) {
    AppState stored = stateWithSecret();
    const Uuid namedByUse = Uuid::random();
    stored.secrets.push_back({namedByUse, "OLD", "kept", "project", sha256Hex("kept"), std::nullopt, when});
    stored.projectSecretUses.push_back(
        {Uuid::random(), "/home/dev/shop", ".env.local", "OLD", namedByUse, when, when});
    stored.secrets.push_back(
        {Uuid::random(), "ORPHAN", "gone", "project", sha256Hex("gone"), std::nullopt, when});
    store->seed(stored);
    unlocked();
    // Any full save runs the pruning; recording an event is the smallest operation that triggers
    // one.
    service->recordAuditEvent(event(AuditEvent::EventType::approval, when));
    ASSERT_EQ(store->item->secrets.size(), 2u);
    EXPECT_EQ(store->item->secrets[1].id, namedByUse);
}

// Saving the redacted working copy over the protected item would wipe every secret.
TEST_F(VaultServiceCore, TheFullStateIsNeverSavedBeforeTheProtectedStateWasRead) {
    const AppState stored = stateWithSecret();
    store->seed(stored);
    start();
    const Uuid vaultID = stored.vaults[0].id;
    // Every load fails, so the service never leaves the unread state. Each operation below needs
    // the protected state and must fail with the read error instead of saving.
    store->failLoadState = [] { return true; };
    const std::vector<std::function<void()>> operations = {
        [&] { service->setVariable(vaultID, "NEW", "v", "project"); },
        [&] { service->upsertVault("x", "/x", std::nullopt); },
        [&] { service->renameVault(vaultID, "renamed"); },
        [&] { service->deleteVault(vaultID); },
        [&] { service->importDotenv("A=1", vaultID, "project"); },
        [&] { service->exportDotenv(vaultID, std::nullopt, ApprovalDestination::clipboard(), std::nullopt); },
    };
    for (const auto& operation : operations)
        EXPECT_TRUE(throwsError<QuorvelError>(operation, "Keychain error: The item could not be read."));
    // Recording an event and a refused unlock may still write the metadata copy, but must not
    // write the item.
    service->recordAuditEvent(event(AuditEvent::EventType::approval, when));
    prompt->refuseWith(std::make_exception_ptr(std::runtime_error("no")));
    EXPECT_TRUE(throwsError<std::runtime_error>(
        [&] { service->unlock("Unlock", ApprovalCapability::readSecrets); }, "no"));

    EXPECT_EQ(store->saveStateCount, 0);
    // The protected item is byte for byte what was seeded.
    EXPECT_EQ(store->item, stored);
}
