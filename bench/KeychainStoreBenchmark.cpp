// Saving and loading the whole state through the real Secret Service. Run it under
// scripts/with-test-services.sh: it adds items that nothing removes, so it refuses a real keyring.
#include "platform/linux/SecretServiceKeychain.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Sha256.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace quorvel;

namespace {

AppState stateWithVariables(int count) {
    const Date when = currentDate();
    AppState state;
    EnvVault vault{Uuid::random(), "bench", "/home/dev/bench", ".env", {}, when};
    for (int i = 0; i < count; ++i) {
        const Uuid id = Uuid::random();
        const std::string key = "VARIABLE_" + std::to_string(i);
        const std::string value = "secret-value-" + id.toString();
        vault.variables.push_back({id, key, value, "project", when});
        state.secrets.push_back({id, key, value, "project", sha256Hex(value), std::string("manual"), when});
    }
    state.vaults.push_back(std::move(vault));
    return state;
}

// A store with an item of its own, already written once, and its metadata file in a fresh folder.
class StoreOnPrivateKeyring {
public:
    explicit StoreOnPrivateKeyring(const AppState& state)
        : folder_(std::filesystem::temp_directory_path() / ("quorvel-bench-" + Uuid::random().toString())),
          store_(std::make_shared<SecretServiceKeychain>(), std::string(bundleIdentifier),
                 "bench-" + Uuid::random().toString(), folder_ / "vault-metadata.json") {
        store_.saveState(state);
    }
    StoreOnPrivateKeyring(const StoreOnPrivateKeyring&) = delete;
    StoreOnPrivateKeyring& operator=(const StoreOnPrivateKeyring&) = delete;
    ~StoreOnPrivateKeyring() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    KeychainStore& store() { return store_; }

private:
    std::filesystem::path folder_;
    KeychainStore store_;
};

bool onPrivateKeyring(benchmark::State& state) {
    if (std::getenv("QUORVEL_TEST_KEYRING_PASSWORD") != nullptr)
        return true;
    state.SkipWithError("run under scripts/with-test-services.sh, which provides a throwaway keyring");
    return false;
}

void saveState(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    const AppState appState = stateWithVariables(static_cast<int>(state.range(0)));
    StoreOnPrivateKeyring fixture(appState);
    for (auto _ : state)
        fixture.store().saveState(appState);
}

void loadState(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    StoreOnPrivateKeyring fixture(stateWithVariables(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.store().loadState());
}

} // namespace

BENCHMARK(saveState)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadState)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
