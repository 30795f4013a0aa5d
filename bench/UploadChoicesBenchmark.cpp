// Grouping and ordering the upload choices of a large scan, and resetting the result list's rows: each is
// redone on every render of the upload sheet, so each must fit in one frame (16 ms).
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadResultsModel.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

// 10,000 variables in 500 projects, each with a ".env" and a ".env.local". With shared keys, 90 names recur
// across projects; otherwise nearly every project has names of its own, so nearly every key is collated.
std::vector<UploadVariableChoice> largeScan(bool sharedKeys = true) {
    std::vector<DetectedDotenvFile> files;
    for (int project = 0; project < 500; ++project) {
        const std::string path =
            "/home/dev/Code/client" + std::to_string(project % 37) + "/app" + std::to_string(project);
        for (const char* name : {".env", ".env.local"}) {
            std::vector<EnvVariable> variables;
            for (int key = 0; key < 10; ++key)
                variables.push_back(
                    {Uuid::random(),
                     sharedKeys
                         ? "SERVICE_" + std::to_string((project * 7 + key) % 90) + "_KEY"
                         : "APP" + std::to_string(project) + "_SERVICE_" + std::to_string(key) + "_KEY",
                     "fake",
                     "project",
                     {}});
            files.emplace_back(name, path + "/" + name, path, std::move(variables));
        }
    }
    return makeChoices(files);
}

void projectGroupsOfALargeScan(benchmark::State& state) {
    const auto choices = largeScan(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(projectGroups(choices));
}
BENCHMARK(projectGroupsOfALargeScan)->ArgName("sharedKeys")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void allNamesOrderOfALargeScan(benchmark::State& state) {
    const auto choices = largeScan(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(allNamesOrder(choices));
}
BENCHMARK(allNamesOrderOfALargeScan)->ArgName("sharedKeys")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A full reset of the rows in one view, as when a scan's results arrive or the view is switched; the
// grouping or ordering is part of it.
void resultListReset(benchmark::State& state) {
    const auto choices = largeScan(state.range(1) != 0);
    const auto mode =
        state.range(0) != 0 ? UploadDetectedViewMode::allNames : UploadDetectedViewMode::projects;
    for (auto _ : state) {
        UploadResultsModel model;
        model.setChoices(choices, mode);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(resultListReset)
    ->ArgNames({"allNames", "sharedKeys"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
