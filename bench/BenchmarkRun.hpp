#pragma once

#include <benchmark/benchmark.h>

namespace quorvel {

// Runs the benchmarks that the command line selects; what a benchmark main does once its setting is made.
inline int runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorvel
