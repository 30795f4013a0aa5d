#include "SecretServiceTest.hpp"

#include "ChildProcess.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/storage/KeychainAuthorizationGrantStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Sha256.hpp"

#include <stdexcept>

namespace quorvel::testing {

const std::string keychainService(bundleIdentifier);
const Date keychainTestDate = makeUtcDate(2026, 5, 6, 7, 8, 9);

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
    KeychainAuthorizationGrantStore(keychain, keychainService, "grants-" + account)
        .saveGrants(
            {{ApprovalCapability::readSecrets, keychainTestDate, keychainTestDate + std::chrono::hours(1)}});
}

int clearWithSecretTool(const std::string& busAddress, const std::filesystem::path& folder) {
    if (!installed("secret-tool"))
        throw std::runtime_error("secret-tool is not installed: ./test installs libsecret-tools");
    return waitForChild(startProvider(busAddress, folder,
                                      {"secret-tool", "clear", "service", keychainService}, "",
                                      folder / "secret-tool.log"));
}

} // namespace quorvel::testing
