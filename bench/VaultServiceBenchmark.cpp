/*
 * Times the vault service on generated states: one setVariable as the stored state grows from 100
 * to 10,000 variables, duplicateHints over 1,000 vaults, and an export that names every key of a
 * vault of 1,000, 2,000 or 8,000 variables. The first two benchmarks read and write a
 * FileStateStore in a scratch folder, which each removes after its loop. The export uses an
 * in-memory store, so no disk write enters its figure. Each service is unlocked, with writeSecrets
 * or readSecrets, before any other call on it.
 */
#include "BenchFixtures.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/FileStateStore.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>

using namespace quorvel;

namespace {

// The cost of one change as the state grows: every change saves the whole state.
void setVariableOnAStateOf(benchmark::State& state) {
    const auto folder = bench::scratchFolder();
    auto store = std::make_shared<FileStateStore>(folder / "state.json");
    VaultService service(store, std::make_shared<NoopAuthenticator>());
    service.unlock("bench", ApprovalCapability::writeSecrets);
    const EnvVault vault = service.upsertVault("bench", (folder / "project").string(), std::nullopt);
    // The variables are imported once, before the loop, so the timed part is only the change on a
    // state of range(0) variables.
    service.importVariables(bench::numberedVariables(int(state.range(0))), vault.id);
    // n gives each iteration its own value ("value 0", "value 1", …), so no two calls set CHANGED
    // to the same text.
    int n = 0;
    for (auto _ : state)
        service.setVariable(vault.id, "CHANGED", "value " + std::to_string(n++), "project");
    state.SetLabel(std::to_string(state.range(0)) + " variables");
    // Runs after the loop, so removing the folder is not timed.
    std::filesystem::remove_all(folder);
}
BENCHMARK(setVariableOnAStateOf)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

void duplicateHintsOverAThousandVaults(benchmark::State& state) {
    const auto folder = bench::scratchFolder();
    AppState seeded;
    const Date now = currentDate();
    // Each vault gets KEY_0 to KEY_9. Even keys hold "shared" in all 1,000 vaults, and odd keys
    // hold "value v", e.g. vault 7's KEY_3 is "value 7". So 5,000 variables share one value, and
    // each odd value recurs in 5 keys of one vault.
    for (int v = 0; v < 1000; ++v) {
        EnvVault vault{
            Uuid::random(), "p" + std::to_string(v), "/p/" + std::to_string(v), std::nullopt, {}, now};
        for (int k = 0; k < 10; ++k) {
            const std::string value = (k % 2 == 0) ? "shared" : "value " + std::to_string(v);
            EnvVariable variable{Uuid::random(), "KEY_" + std::to_string(k), value, "project", now};
            // The secret takes the variable's id and key, and "fp" + value as its last text field,
            // so all even-key secrets carry "fpshared".
            seeded.secrets.push_back(
                {variable.id, variable.key, value, "project", "fp" + value, std::nullopt, now});
            // One use per variable, tying the vault's project path, ".env", the key and the
            // variable id.
            seeded.projectSecretUses.push_back(
                {Uuid::random(), vault.projectPath, ".env", variable.key, variable.id, now, now});
            vault.variables.push_back(std::move(variable));
        }
        seeded.vaults.push_back(std::move(vault));
    }
    auto store = std::make_shared<FileStateStore>(folder / "state.json");
    // The seeded state is written in one save before the service is built, so the service starts
    // from it.
    store->saveState(seeded);
    VaultService service(store, std::make_shared<NoopAuthenticator>());
    service.unlock("bench", ApprovalCapability::readSecrets);
    for (auto _ : state)
        benchmark::DoNotOptimize(service.duplicateHints());
    std::filesystem::remove_all(folder);
}
BENCHMARK(duplicateHintsOverAThousandVaults)->Unit(benchmark::kMillisecond);

// Keeps the state in memory and writes nothing, so that an export measures the service's own work.
class KeptStateStore final : public SecretStoring {
public:
    // Returns a copy of state_, which holds only what saveState kept.
    AppState loadState() override { return state_; }
    // Only the vaults are kept; every other member of state_ stays as default-constructed.
    void saveState(const AppState& state) override { state_.vaults = state.vaults; }

private:
    AppState state_;
};

// An export naming every key of the vault: the selection must stay linear in the number of keys.
void exportWithAKeyListOf(benchmark::State& state) {
    auto store = std::make_shared<KeptStateStore>();
    VaultService service(store, std::make_shared<NoopAuthenticator>());
    service.unlock("bench", ApprovalCapability::writeSecrets);
    const EnvVault vault = service.upsertVault("bench", "/bench/project", std::nullopt);
    std::vector<EnvVariable> variables;
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i) {
        variables.push_back({Uuid::random(), "KEY_" + std::to_string(i), "value " + std::to_string(i),
                             "project", currentDate()});
        keys.push_back(variables.back().key);
    }
    // Reversed, so the key list runs opposite to the vault's order (KEY_999 first for 1,000 keys).
    std::reverse(keys.begin(), keys.end());
    service.importVariables(variables, vault.id);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            service.exportDotenv(vault.id, keys, ApprovalDestination::standardOutput(), std::nullopt));
    // With Complexity() below, the library fits the times against N over the three sizes.
    state.SetComplexityN(state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " keys");
}
// Ten iterations per size fix the count, so the three sizes are timed alike.
BENCHMARK(exportWithAKeyListOf)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(8000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
