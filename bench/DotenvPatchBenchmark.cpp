// Patching a large tracked file: one key (the cost of every variable change of a vault that tracks it), and
// 1,000 to 100,000 keys at once, whose cost grows linearly with the text and the keys.
#include "core/dotenv/DotenvCodec.hpp"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Mostly assignments, with comments, blank lines and exports between them.
std::string largeDotenvText(int lineCount = 100'000) {
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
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

// A file of N lines with every second assignment replaced, a tenth removed and as many keys appended.
void patchManyKeys(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    const std::string text = largeDotenvText(lineCount);
    std::vector<EnvVariable> upserting;
    std::set<std::string> removing;
    for (int i = 0; i < lineCount; ++i) {
        const std::string key = "SERVICE_" + std::to_string(i) + "_URL";
        if (i % 2 == 0)
            upserting.push_back(variable(key, "https://example.invalid/new value " + std::to_string(i)));
        else if (i % 10 == 1)
            removing.insert(key);
    }
    for (int i = 0; i < lineCount / 10; ++i)
        upserting.push_back(variable("NEW_KEY_" + std::to_string(i), "v"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DotenvCodec::patch(text, upserting, removing));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(lineCount);
}
BENCHMARK(patchManyKeys)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
