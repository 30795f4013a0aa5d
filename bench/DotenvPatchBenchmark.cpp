// Patching one key of a large tracked file: the cost of every variable change of a vault that tracks it.
#include "core/dotenv/DotenvCodec.hpp"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// 100,000 lines: mostly assignments, with comments, blank lines and exports between them.
std::string largeDotenvText() {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        if (i % 10 == 0)
            text += "# section " + std::to_string(i) + "\n";
        else if (i % 10 == 5)
            text += "\n";
        else if (i % 10 == 7)
            text += "export SERVICE_" + std::to_string(i) + "_TOKEN=\"value with spaces " +
                    std::to_string(i) + "\"\n";
        else
            text +=
                "SERVICE_" + std::to_string(i) + "_URL=https://example.invalid/" + std::to_string(i) + "\n";
    }
    return text;
}

EnvVariable variable(std::string key, std::string value) {
    return {Uuid::random(), std::move(key), std::move(value), "project", currentDate()};
}

void patchOneKey(benchmark::State& state) {
    const std::string text = largeDotenvText();
    const std::vector<EnvVariable> upserting = {variable("SERVICE_50001_URL", "https://example.invalid/new")};
    for (auto _ : state)
        benchmark::DoNotOptimize(DotenvCodec::patch(text, upserting, {}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(patchOneKey)->Unit(benchmark::kMillisecond);

void appendOneKey(benchmark::State& state) {
    const std::string text = largeDotenvText();
    const std::vector<EnvVariable> upserting = {variable("NEW_KEY", "value")};
    for (auto _ : state)
        benchmark::DoNotOptimize(DotenvCodec::patch(text, upserting, {}));
}
BENCHMARK(appendOneKey)->Unit(benchmark::kMillisecond);

void removeOneKey(benchmark::State& state) {
    const std::string text = largeDotenvText();
    for (auto _ : state)
        benchmark::DoNotOptimize(DotenvCodec::patch(text, {}, {"SERVICE_50001_URL"}));
}
BENCHMARK(removeOneKey)->Unit(benchmark::kMillisecond);

} // namespace
