/*
 * Drives the app model over a KeychainStore whose keychain is an in-memory fake that can be made
 * to fail on demand. The tests check that a failing keyring, a damaged item and a damaged or
 * oversized metadata file each leave the model locked with a readable sentence. They also check
 * that the message never quotes a stored secret and that neither the item nor the metadata file is
 * overwritten. The fixture seeds one vault through its own VaultService before the model exists,
 * so every test starts from the seeding's writes. A wrapper that reports a timeout after a
 * successful write checks that a save which landed late is reconciled with the dotenv file at the
 * next reload. A last test runs the real Secret Service client against a bus address with nothing
 * behind it.
 */
#include "app/AppTestSupport.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/storage/KeychainAccounts.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/HistoryFixtures.hpp"
#include "support/InMemoryKeychain.hpp"
#include "support/ScopedEnvironment.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// The model over the keychain store, as the program builds it, on a keychain that fails on demand.
class KeychainFaults : public AppModelFixture {
public:
    // Shared by the store and the tests, which arm failures on it and read or replace its item
    // directly.
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::filesystem::path metadataPath = dir / "data" / "vault-metadata.json";
    // Members are initialised in declaration order, so keychain and metadataPath are already set
    // when the store is built from them; moving this field above them would hand the store a null
    // keychain and an empty path.
    std::shared_ptr<KeychainStore> keychainStore = std::make_shared<KeychainStore>(
        keychain, std::string(bundleIdentifier), std::string(accounts::vaultState), metadataPath);

    void SetUp() override {
        // One vault with one secret, stored through the keychain store.
        VaultService seeding(keychainStore, std::make_shared<ScriptedAuthenticator>());
        seeding.unlock("seed", ApprovalCapability::readSecrets);
        const Uuid vault = seeding.upsertVault("alpha", (dir / "alpha").string(), std::nullopt).id;
        seeding.setVariable(vault, "API_KEY", "alpha-secret-1", "project");

        auto deps = dependencies();
        // Local copies let the factory capture the shared pointers by value, so every service the
        // model makes uses this one store and prompt without reaching back into the fixture.
        auto storeForService = keychainStore;
        auto prompt = this->prompt;
        deps.makeService = [storeForService, prompt] {
            return std::make_shared<VaultService>(storeForService, prompt);
        };
        make(std::move(deps));
    }
    // Names the single item the store keeps: the bundle identifier as service and the vault-state
    // account as account.
    KeychainItemQuery item() const {
        KeychainItemQuery query;
        query.service = std::string(bundleIdentifier);
        query.account = std::string(accounts::vaultState);
        return query;
    }
    // The item's raw data, or nullopt when the item is absent or carries no data.
    std::optional<std::string> storedItem() const {
        const auto stored = keychain->item(item());
        return stored ? stored->data : std::nullopt;
    }
};

TEST_F(KeychainFaults, ALockedDismissedOrMissingKeyringGivesItsSentenceAndOverwritesNothing) {
    struct Case {
        KeychainStatus status;
        std::string sentence;
    };
    // Each status is paired with the text the fake returns as its error message; the model must
    // show that text wrapped by QuorvelError::keychain.
    const std::vector<Case> cases = {
        {SecretServiceKeychain::collectionLocked, "The system keyring is locked."},
        {SecretServiceKeychain::unlockDismissed,
         "The system keyring stayed locked: its unlock was dismissed."},
        {SecretServiceKeychain::serviceUnavailable,
         "The system keyring is not available on the session bus."},
    };
    // The item and metadata are captured before any failure is armed, so every case compares
    // against the seeded bytes.
    loaded();
    const auto item = storedItem();
    const std::string metadata = readFile(metadataPath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Clears the previous case's message, so the equality below can only match this case's
        // sentence.
        model->dismissError();
        keychain->setErrorMessage(c.status, c.sentence);
        // Only reads fail, and writes on the fake would still succeed, so the write count and item
        // checks below prove the model never tried to write.
        keychain->failOn(InMemoryKeychain::Operation::copyMatching, c.status);
        const std::string expected = QuorvelError::keychain(c.sentence).what();
        EXPECT_FALSE(await(model->unlock()));
        EXPECT_EQ(model->errorMessage(), expected);
        EXPECT_EQ(model->status(), "Locked");

        // A change while the keyring fails is refused too, and never saves the empty launch copy over it.
        model->dismissError();
        await(model->setVariable("NEW", "v", "project"));
        EXPECT_EQ(model->errorMessage(), expected);
        EXPECT_FALSE(model->isWorking());
        // The total stays at the seeding's two writes through all three cases.
        EXPECT_EQ(keychain->updateCount() + keychain->addCount(), 2) << "only the seeding wrote";
        EXPECT_EQ(storedItem(), item);
        EXPECT_EQ(readFile(metadataPath), metadata);
    }
    // Once the keyring answers again, the same window unlocks.
    keychain->stopFailing();
    model->dismissError();
    EXPECT_TRUE(await(model->unlock()));
    EXPECT_EQ(variableNamed(&model->state().vaults.front(), "API_KEY")->value, "alpha-secret-1");
}

TEST_F(KeychainFaults, ADamagedItemStaysLockedWithoutQuotingIt) {
    loaded();
    // JSON cut off just after the secret's value, so parsing fails after the secret has been read;
    // the error must not echo that input.
    const std::string damaged = R"({"vaults":[{"variables":[{"value":"alpha-secret-1","key":)";
    keychain->putItem(item(), {damaged, std::nullopt, std::nullopt, "Quorvel", ""});
    // The fixture's item is replaced directly on the fake, bypassing the store, so only the
    // unlock's read meets the damage.
    EXPECT_FALSE(await(model->unlock()));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(model->errorMessage()->find("alpha-secret-1"), std::string::npos) << *model->errorMessage();
    EXPECT_FALSE(model->hasUnlockedSecretState());
    // Its result is ignored; what matters is that the item still holds the damaged bytes
    // afterwards.
    await(model->setVariable("NEW", "v", "project"));
    EXPECT_EQ(storedItem(), damaged) << "nothing is saved over the damaged item";
}

TEST_F(KeychainFaults, ADamagedMetadataFileKeepsTheProgramLockedAndTheItemIntact) {
    // The metadata file is truncated mid-JSON and carries the secret's text as a vault name, so
    // load fails without quoting it.
    std::ofstream(metadataPath, std::ios::trunc) << R"({"vaults": [{"name": "alpha-secret-1", )";
    const auto item = storedItem();
    await(model->load());
    // No service is created when the metadata cannot be read.
    EXPECT_FALSE(model->service());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(model->errorMessage()->find("alpha-secret-1"), std::string::npos) << *model->errorMessage();
    EXPECT_EQ(model->status(), "Locked");
    EXPECT_EQ(storedItem(), item);
}

// A metadata file full of valid events past the cap: the window says which file to move away, and nothing
// stored is touched. Once the file is moved, the vaults come back from the item.
TEST_F(KeychainFaults, AMetadataFilePastTheCapNamesTheFileToMoveAwayAndLosesNothing) {
    // The seeded metadata gets more valid audit events than defaultMaxSize, so the encoded file is
    // larger than the store reads even though each event is well-formed.
    AppState metadata = keychainStore->loadMetadata();
    metadata.auditEvents = importHistory(KeychainStore::defaultMaxSize + 1, makeUtcDate(2020, 1, 1));
    std::ofstream(metadataPath, std::ios::trunc | std::ios::binary)
        << AppStateJson::encodeMetadata(metadata, JsonLayout::compact);
    // Drops the large in-memory copy before the model runs.
    metadata = {};
    const auto item = storedItem();
    // The size is kept to prove the refused load neither rewrites nor truncates the file.
    const auto size = std::filesystem::file_size(metadataPath);

    await(model->load());
    EXPECT_FALSE(model->service());
    EXPECT_EQ(
        model->errorMessage(),
        "The metadata file " + metadataPath.string() +
            " is larger than the 67108864 bytes that are read. To recover, quit Quorvel, move that file "
            "out of its folder and start Quorvel again: the vaults are read again from the system "
            "keyring at the next unlock, and nothing stored there is lost.");
    EXPECT_EQ(storedItem(), item);
    EXPECT_EQ(std::filesystem::file_size(metadataPath), size);

    // With the file moved away, load starts without metadata and the unlock rebuilds the vaults
    // from the keychain item.
    std::filesystem::rename(metadataPath, dir / "moved-away.json");
    model->dismissError();
    await(model->load());
    ASSERT_TRUE(model->service());
    EXPECT_TRUE(await(model->unlock()));
    EXPECT_EQ(variableNamed(&model->state().vaults.front(), "API_KEY")->value, "alpha-secret-1");
}

// A history written before it had a bound is cut at the unlock, and the window's status says so.
TEST_F(KeychainFaults, AHistoryCutAtTheUnlockIsToldInTheStatus) {
    AppState stored = keychainStore->loadState();
    // Three times maxHistorySize events are saved to both the item and the metadata file,
    // bypassing any bound the model applies.
    stored.auditEvents = importHistory(3 * AuditRetention::maxHistorySize, makeUtcDate(2020, 1, 1));
    keychainStore->saveState(stored);
    keychainStore->saveMetadata(stored);
    unlocked();
    // The status names the difference; for example, if 300 of 900 stored events are kept, it reads
    // that the history's 600 oldest events were dropped.
    const std::size_t kept = model->state().auditEvents.size();
    EXPECT_LT(kept, stored.auditEvents.size());
    EXPECT_EQ(model->status(),
              "The history had grown past the 2097152 bytes that Quorvel keeps: the history's " +
                  std::to_string(stored.auditEvents.size() - kept) + " oldest events were dropped");
}

// Writes through, then answers as a keyring that gave no answer in time, while `late` is set.
class LateKeychain final : public Keychain {
public:
    // Every call is forwarded to this inner keychain.
    explicit LateKeychain(std::shared_ptr<Keychain> inner) : inner_(std::move(inner)) {}
    // Set and cleared by the test between model calls.
    bool late = false;

    // Reads pass straight through, so the reload after a late save sees the value that landed.
    KeychainReadResult copyMatching(const KeychainItemQuery& query,
                                    const KeychainReadContext& context) override {
        return inner_->copyMatching(query, context);
    }
    KeychainResult update(const KeychainItemQuery& query, const KeychainAttributes& attributes) override {
        // The write reaches the inner keychain first, so the change is stored even when it is
        // reported as timed out.
        return answer(inner_->update(query, attributes));
    }
    KeychainResult add(const KeychainItemQuery& query, const KeychainAttributes& attributes) override {
        return answer(inner_->add(query, attributes));
    }
    std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                             KeychainAccessControlFlags flags) override {
        return inner_->createAccessControl(accessibility, flags);
    }
    std::optional<std::string> errorMessage(KeychainStatus status) override {
        return inner_->errorMessage(status);
    }

private:
    // Failures, and every call while late is false, pass unchanged; only a success while late
    // becomes a timed-out status, modelling a write that completed but whose reply never came.
    KeychainResult answer(KeychainResult result) const {
        if (!late || result.status != keychainSuccess)
            return result;
        return {SecretServiceKeychain::timedOut,
                "The system keyring did not answer within 5 seconds: the outcome is not known."};
    }
    std::shared_ptr<Keychain> inner_;
};

// The keyring hangs mid-save and the write lands later: the next operation brings the tracked file up to
// date and says so, so the item, the window and the file agree.
TEST_F(KeychainFaults, AChangeWhoseSaveTimedOutButLandedReachesTheTrackedFile) {
    // Wraps the fixture's fake, and this store shares the fixture's metadata path while replacing
    // its store for this test.
    auto late = std::make_shared<LateKeychain>(keychain);
    auto store = std::make_shared<KeychainStore>(late, std::string(bundleIdentifier),
                                                 std::string(accounts::vaultState), metadataPath);
    Uuid shop;
    {
        // Scoped so the seeding service is gone before the model is built on the same store.
        VaultService seeding(store, std::make_shared<ScriptedAuthenticator>());
        seeding.unlock("seed", ApprovalCapability::readSecrets);
        // ".env" makes the vault track the file shop/.env, which the assertions read.
        shop = seeding.upsertVault("shop", (dir / "shop").string(), std::string(".env")).id;
        seeding.setVariable(shop, "A", "1", "project");
    }
    auto deps = dependencies();
    auto prompt = this->prompt;
    deps.makeService = [store, prompt] { return std::make_shared<VaultService>(store, prompt); };
    make(std::move(deps));
    unlocked();
    // Selects the vault so setVariable below targets it.
    model->setSelectedVaultID(shop);

    late->late = true;
    await(model->setVariable("A", "2", "project"));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->find("the outcome is not known"), std::string::npos);
    // The model saw a failure, so the dotenv file keeps the old value even though the keychain now
    // holds A=2.
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=1\n");

    late->late = false;
    model->dismissError();
    // The reload reads the landed value and writes it through to the dotenv file.
    await(model->reload("Reloaded"));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "A=2\n");
    EXPECT_EQ(variableNamed(vault(shop), "A")->value, "2");
    EXPECT_EQ(model->status(),
              "The system keyring saved the change after all; the dotenv file was brought up to date");
}

using RealKeyring = AppModelFixture;

TEST_F(RealKeyring, NoSecretServiceOnTheBusGivesItsSentenceWithoutHanging) {
    // Points the session bus at a socket path under the test folder where nothing listens.
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    auto keychain = std::make_shared<SecretServiceKeychain>();
    auto store = std::make_shared<KeychainStore>(keychain, std::string(bundleIdentifier),
                                                 std::string(accounts::vaultState), dir / "metadata.json");
    auto deps = dependencies();
    auto prompt = this->prompt;
    deps.makeService = [store, prompt] { return std::make_shared<VaultService>(store, prompt); };
    make(std::move(deps));
    loaded();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(await(model->unlock()));
    // Failing to reach the bus must end within twice the client's call timeout, not hang.
    EXPECT_LT(std::chrono::steady_clock::now() - started, SecretServiceKeychain::callTimeout * 2);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->find("The system keyring is not available"), std::string::npos)
        << *model->errorMessage();
    // The metadata file was never created, so the failed unlock wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(dir / "metadata.json")) << "nothing was written";
}

} // namespace
} // namespace quorvel::testing
