// Parsing and rendering dotenv text of 1,000 to 100,000 variables: both grow linearly with the text, and
// rendering costs at most about twice as much per byte as parsing. Prints that ratio at the end.
#include "RecordingReporter.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "platform/linux/LargePageHeap.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace quorvel;

namespace {

// The top of the size range, and the only size the ratio at the end is printed for.
constexpr int largest = 100'000;

// Adds a comment line before every tenth assignment: 1,000 variables make 1,100 lines. Every value
// is quoted and holds spaces.
std::string makeDotenvText(int lineCount) {
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
        if (i % 10 == 0)
            text += "# section " + std::to_string(i) + "\n";
        text += "KEY_" + std::to_string(i) + "=\"value with spaces " + std::to_string(i) + "\"\n";
    }
    return text;
}

// Keys and values beyond ASCII take the Unicode paths of sorting and quoting.
std::string makeUnicodeDotenvText(int lineCount) {
    std::string text;
    for (int i = 0; i < lineCount; ++i)
        text += "CL\xC3\x89_" + std::to_string(i) + "=caf\xC3\xA9\xC2\xA0" + std::to_string(i) + "\n";
    return text;
}

// The generator is a template argument, so one body serves the ASCII and Unicode runs. The text is
// built before the loop, and the line count is set as N so the oN fit is against variables.
template <std::string (*make)(int)> void parseDotenv(benchmark::State& state) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(DotenvCodec::parse(text, "project"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

template <std::string (*make)(int)> void renderDotenv(benchmark::State& state) {
    // Render's input is the parse of the same generated text, so render and parse work on the same
    // variables.
    const auto variables = DotenvCodec::parse(make(static_cast<int>(state.range(0))), "project");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = DotenvCodec::render(variables);
        // Bytes add up each iteration's output length; that equals iterations times one length
        // when every render is the same.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetComplexityN(state.range(0));
}

} // namespace

int main(int argc, char** argv) {
    // Like the program, on the large-page heap (see LargePageHeap.hpp).
    restartWithLargePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    // RangeMultiplier 10 from 1,000 to largest gives the sizes 1,000, 10,000 and 100,000.
    const auto sizes = [](benchmark::internal::Benchmark* b) {
        b->RangeMultiplier(10)
            ->Range(1'000, largest)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMillisecond);
    };
    sizes(benchmark::RegisterBenchmark("parse", parseDotenv<makeDotenvText>));
    sizes(benchmark::RegisterBenchmark("render", renderDotenv<makeDotenvText>));
    sizes(benchmark::RegisterBenchmark("parseUnicode", parseDotenv<makeUnicodeDotenvText>));
    sizes(benchmark::RegisterBenchmark("renderUnicode", renderDotenv<makeUnicodeDotenvText>));

    // The reporter keeps each run by name, so the rates can be read after Shutdown.
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto bytesPerSecond = [&](const std::string& name) {
        // Runs are named by the registered name and the argument, as in "parse/100000".
        const auto run = reporter.runs.find(name + "/" + std::to_string(largest));
        // A run the command line filtered out is missing and gives 0, which the check below skips.
        return run == reporter.runs.end() ? 0.0
                                          : static_cast<double>(run->second.counters["bytes_per_second"]);
    };
    // The empty suffix pairs parse with render, and "Unicode" pairs parseUnicode with
    // renderUnicode.
    for (const std::string suffix : {"", "Unicode"}) {
        const double parse = bytesPerSecond("parse" + suffix);
        const double render = bytesPerSecond("render" + suffix);
        // Parse rate over render rate equals render time per byte over parse time per byte: parse
        // at 200 MB/s and render at 100 MB/s print 2.00.
        if (parse > 0 && render > 0)
            std::printf("render%s / parse%s time per byte at %d variables: %.2f\n", suffix.c_str(),
                        suffix.c_str(), largest, parse / render);
    }
    return 0;
}
