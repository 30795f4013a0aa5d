/*
 * Helpers shared by the Secret Service tests: they build app states of a chosen size, catch
 * keychain error messages, seed an account's vault and grant items, check through
 * SecretServiceProbe that large vaults survive a save and load byte for byte, and clear items with
 * secret-tool. Checks use fresh random account names, so runs against the same service do not see
 * each other's items.
 */
#include "SecretServiceTest.hpp"

#include "ChildProcess.hpp"
#include "SecretServiceProbe.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/storage/KeychainAuthorizationGrantStore.hpp"
#include "core/storage/KeychainSecretText.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Sha256.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"

#include <stdexcept>

namespace quorvel::testing {

const std::string keychainService(bundleIdentifier);
// A fixed date keeps states and grant validity identical between save and load.
const Date keychainTestDate = makeUtcDate(2026, 5, 6, 7, 8, 9);

// Each variable's Uuid, key and value are shared by its vault entry and its secret record, which
// also carries the value's SHA-256 hex and the source "manual". For example, count 2 with prefix
// "a-" gives KEY_0 = "a-0" and KEY_1 = "a-1". The Uuids are random, so two calls never give equal
// states.
AppState stateWithVariables(int count, const std::string& valuePrefix) {
    const Date when = keychainTestDate;
    AppState state;
    EnvVault vault{Uuid::random(), "big", "/home/dev/big", ".env", {}, when};
    for (int i = 0; i < count; ++i) {
        const Uuid id = Uuid::random();
        const std::string key = "KEY_" + std::to_string(i);
        const std::string value = valuePrefix + std::to_string(i);
        vault.variables.push_back({id, key, value, "project", when});
        state.secrets.push_back({id, key, value, "project", sha256Hex(value), std::string("manual"), when});
    }
    state.vaults.push_back(std::move(vault));
    return state;
}

// Only QuorvelError is caught, so other exceptions propagate. A wrong kind is recorded as a
// failure, but its message is still returned.
std::string keychainMessage(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const QuorvelError& error) {
        EXPECT_EQ(error.kind(), QuorvelError::Kind::keychain);
        return error.what();
    }
    return "(no error)";
}

void saveVaultAndGrants(const std::shared_ptr<Keychain>& keychain, const std::string& account,
                        const std::filesystem::path& metadataPath) {
    KeychainStore(keychain, keychainService, account, metadataPath).saveState(stateWithVariables(1, "gone-"));
    // The one grant, for readSecrets, runs from the test date to one hour later.
    KeychainAuthorizationGrantStore(keychain, keychainService, "grants-" + account)
        .saveGrants(
            {{ApprovalCapability::readSecrets, keychainTestDate, keychainTestDate + std::chrono::hours(1)}});
}

void expectVaultsKeptByteForByte(const std::string& busAddress, const std::filesystem::path& folder,
                                 bool keepsContentType) {
    SecretServiceProbe probe(busAddress);
    // gnome-keyring stores every secret as plain text, so when keepsContentType is false the
    // expected type is "text/plain".
    const std::string binary = keepsContentType ? "application/octet-stream" : "text/plain";
    // Each variable's value is held twice (the vault and its secret record): about 2 kB a variable.
    for (const int variables : {16, 50, 2500}) {
        const std::string account = "sized-" + std::to_string(variables) + "-" + Uuid::random().toString();
        SCOPED_TRACE(account);
        const auto metadata = folder / (account + ".json");
        const AppState state = stateWithVariables(variables, std::string(1000, 'v') + "{TITLE}-");
        KeychainStore(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadata)
            .saveState(state);
        // A second, fresh keychain and store read the state back, so the load relies on nothing
        // kept by the first.
        EXPECT_EQ(KeychainStore(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadata)
                      .loadState(),
                  state);
        const auto found = probe.search(keychainService, account);
        EXPECT_EQ(found.count(), 1u);
        // Only a single unlocked match is read; a locked match still counts toward the check
        // above.
        if (found.unlocked.size() == 1) {
            const auto secret = probe.secret(found.unlocked.front());
            EXPECT_EQ(secret.contentType, binary);
            // A comparison inside EXPECT_TRUE prints only the byte count on failure, instead of
            // strings of up to several megabytes.
            EXPECT_TRUE(secret.value ==
                        KeychainSecretText::encode(AppStateJson::encodeAppState(state, JsonLayout::compact)))
                << "the provider changed the " << secret.value.size() << " bytes it keeps";
        }
    }

    // An item of an earlier version: plain text, read as it is, binary from its next save.
    const std::string account = "plain-" + Uuid::random().toString();
    const auto metadata = folder / (account + ".json");
    const AppState earlier = stateWithVariables(20, std::string(1000, 'p'));
    // The seeded item holds bare compact JSON, without KeychainSecretText encoding, as text/plain.
    const std::string item = probe.createItem(probe.defaultCollection(), keychainService, account,
                                              AppStateJson::encodeAppState(earlier, JsonLayout::compact));
    EXPECT_EQ(probe.secret(item).contentType, "text/plain");
    KeychainStore store(std::make_shared<SecretServiceKeychain>(), keychainService, account, metadata);
    EXPECT_EQ(store.loadState(), earlier);
    const AppState later = stateWithVariables(21, "later-");
    store.saveState(later);
    // The save must reuse the seeded item, whose path is still read below, rather than add a
    // second one.
    EXPECT_EQ(probe.search(keychainService, account).count(), 1u);
    EXPECT_EQ(probe.secret(item).contentType, binary);
    EXPECT_EQ(store.loadState(), later);
}

int clearWithSecretTool(const std::string& busAddress, const std::filesystem::path& folder) {
    // Throws std::runtime_error before starting anything if secret-tool is missing.
    if (!installed("secret-tool"))
        throw std::runtime_error("secret-tool is not installed: ./test installs libsecret-tools");
    return waitForChild(startProvider(busAddress, folder,
                                      {"secret-tool", "clear", "service", keychainService}, "",
                                      folder / "secret-tool.log"));
}

} // namespace quorvel::testing
