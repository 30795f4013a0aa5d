#include "core/dotenv/DotenvCodec.hpp"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

constexpr int lineCount = 100'000;

std::string makeDotenvText() {
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
        if (i % 10 == 0)
            text += "# section " + std::to_string(i) + "\n";
        text += "KEY_" + std::to_string(i) + "=\"value with spaces " + std::to_string(i) + "\"\n";
    }
    return text;
}

void parseDotenv(benchmark::State& state) {
    const std::string text = makeDotenvText();
    for (auto _ : state)
        benchmark::DoNotOptimize(DotenvCodec::parse(text, "project"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(parseDotenv)->Unit(benchmark::kMillisecond);

void renderDotenv(benchmark::State& state) {
    const auto variables = DotenvCodec::parse(makeDotenvText(), "project");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = DotenvCodec::render(variables);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(renderDotenv)->Unit(benchmark::kMillisecond);

} // namespace
