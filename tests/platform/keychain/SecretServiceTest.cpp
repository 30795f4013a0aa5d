#include "SecretServiceTest.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Sha256.hpp"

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

} // namespace quorvel::testing
