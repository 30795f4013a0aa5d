// The main of the benchmarks that drive widgets: one QApplication on the offscreen platform for the whole
// run, made before any benchmark and destroyed after the last. Like the program, the run first restarts
// itself with the heap on large pages (see LargePageHeap.hpp).
#include "BenchmarkRun.hpp"
#include "platform/linux/LargePageHeap.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    quorvel::restartWithLargePageHeap(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return quorvel::runBenchmarks(argc, argv);
}
