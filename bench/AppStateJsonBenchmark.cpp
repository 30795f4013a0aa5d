// Encoding and decoding a 10,000-variable state, beside the JSON library's own dump and parse of the same
// document: the baselines the codec is measured against.
#include "core/model/AppStateJson.hpp"
#include "core/support/Sha256.hpp"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Each of the 100 vaults in makeState gets variableCount / 100 variables, so 10,000 gives 100 per
// vault; finish counts this many items per iteration whatever the division leaves.
constexpr int variableCount = 10'000;

// Builds 100 vaults of 100 variables each, and one secret record and one project-secret use per
// variable, so the state holds 10,000 of each record. Values are "secret-value-" plus v * 1000 +
// i, which stays distinct across vaults because i stays below 1,000.
AppState makeState() {
    AppState state;
    const Date now = currentDate();
    for (int v = 0; v < 100; ++v) {
        EnvVault vault{Uuid::random(),
                       "project " + std::to_string(v),
                       "/home/dev/p" + std::to_string(v),
                       ".env",
                       {},
                       now};
        for (int i = 0; i < variableCount / 100; ++i) {
            const std::string value = "secret-value-" + std::to_string(v * 1000 + i);
            EnvVariable variable{Uuid::random(), "KEY_" + std::to_string(i), value, "project", now};
            // The secret and the use read the variable's id and key before the move into the vault
            // below; after that move the key could be empty.
            state.secrets.push_back({variable.id, variable.key, value, "project", sha256Hex(value),
                                     vault.projectPath + "/.env", now});
            state.projectSecretUses.push_back(
                {Uuid::random(), vault.projectPath, ".env", variable.key, variable.id, now, now});
            vault.variables.push_back(std::move(variable));
        }
        state.vaults.push_back(std::move(vault));
    }
    return state;
}

// Bytes are iterations times one document's size, and items are iterations times variableCount, so
// each benchmark reports a rate per byte and per variable.
void finish(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    state.SetItemsProcessed(state.iterations() * variableCount);
}

void encodeAppState(benchmark::State& state) {
    const AppState appState = makeState();
    std::size_t size = 0;
    for (auto _ : state) {
        // Compact layout, the same as the text the decode and library benchmarks read, so all four
        // handle one document.
        const std::string text = AppStateJson::encodeAppState(appState, JsonLayout::compact);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // size holds the last encoding's length, which stands for every iteration's output.
    finish(state, size);
}
BENCHMARK(encodeAppState)->Unit(benchmark::kMillisecond);

void decodeAppState(benchmark::State& state) {
    // Encoded once outside the timed loop: only decoding is measured.
    const std::string text = AppStateJson::encodeAppState(makeState(), JsonLayout::compact);
    for (auto _ : state)
        benchmark::DoNotOptimize(AppStateJson::decodeAppState(text));
    finish(state, text.size());
}
BENCHMARK(decodeAppState)->Unit(benchmark::kMillisecond);

// The library dumping a tree it already holds: the floor for encoding.
void libraryDump(benchmark::State& state) {
    // The tree is parsed from the codec's own output, so dump() writes the same document; its
    // default is compact, like JsonLayout::compact.
    const nlohmann::json document =
        nlohmann::json::parse(AppStateJson::encodeAppState(makeState(), JsonLayout::compact));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = document.dump();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    finish(state, size);
}
BENCHMARK(libraryDump)->Unit(benchmark::kMillisecond);

// The library parsing the same text into its tree: the floor for decoding.
void libraryParse(benchmark::State& state) {
    // The same compact text decodeAppState reads, so the byte rates of the two compare directly.
    const std::string text = AppStateJson::encodeAppState(makeState(), JsonLayout::compact);
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    finish(state, text.size());
}
BENCHMARK(libraryParse)->Unit(benchmark::kMillisecond);

} // namespace
