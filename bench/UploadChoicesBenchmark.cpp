// Grouping and ordering the upload choices of a large scan, and resetting the result list's rows: each is
// redone on every render of the upload sheet, so each must fit in one frame (16 ms).
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadResultsModel.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

// 10,000 variables in 500 projects, each with a ".env" and a ".env.local", keys shared across projects.
std::vector<UploadVariableChoice> largeScan() {
    std::vector<DetectedDotenvFile> files;
    for (int project = 0; project < 500; ++project) {
        const std::string path =
            "/home/dev/Code/client" + std::to_string(project % 37) + "/app" + std::to_string(project);
        for (const char* name : {".env", ".env.local"}) {
            std::vector<EnvVariable> variables;
            for (int key = 0; key < 10; ++key)
                variables.push_back({Uuid::random(),
                                     "SERVICE_" + std::to_string((project * 7 + key) % 90) + "_KEY",
                                     "fake",
                                     "project",
                                     {}});
            files.emplace_back(name, path + "/" + name, path, std::move(variables));
        }
    }
    return makeChoices(files);
}

void projectGroupsOfALargeScan(benchmark::State& state) {
    const auto choices = largeScan();
    for (auto _ : state)
        benchmark::DoNotOptimize(projectGroups(choices));
}
BENCHMARK(projectGroupsOfALargeScan)->Unit(benchmark::kMillisecond);

void allNamesOrderOfALargeScan(benchmark::State& state) {
    const auto choices = largeScan();
    for (auto _ : state)
        benchmark::DoNotOptimize(allNamesOrder(choices));
}
BENCHMARK(allNamesOrderOfALargeScan)->Unit(benchmark::kMillisecond);

void resultListReset(benchmark::State& state) {
    const auto choices = largeScan();
    bool projects = true;
    for (auto _ : state) {
        // Switching the view each time forces a full reset of the rows.
        UploadResultsModel model;
        model.setChoices(choices,
                         projects ? UploadDetectedViewMode::projects : UploadDetectedViewMode::allNames);
        projects = !projects;
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(resultListReset)->Unit(benchmark::kMillisecond);

} // namespace
