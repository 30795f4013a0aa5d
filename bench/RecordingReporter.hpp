#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel::bench {

// The usual console output, plain when it is no terminal, keeping each benchmark's run for a summary line.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One run per benchmark: the median when it was repeated.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                this->runs.insert_or_assign(run.run_name.str(), run);
    }
    std::map<std::string, Run> runs;
};

} // namespace quorvel::bench
