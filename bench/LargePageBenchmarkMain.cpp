// The main of the benchmarks that drive no widgets: like the program, the run first restarts itself with the
// heap on large pages (see LargePageHeap.hpp), so the figures are the ones a user sees.
#include "BenchmarkRun.hpp"
#include "platform/linux/LargePageHeap.hpp"

int main(int argc, char** argv) {
    quorvel::restartWithLargePageHeap(argv);
    return quorvel::runBenchmarks(argc, argv);
}
