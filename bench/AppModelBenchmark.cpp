// What the view model adds over the core: the same unlock and the same change, once through the service
// alone and once through AppModel (a job on the service pool, the result applied on the GUI thread, the
// snapshot and hints copied and compared, the change signals).
#include "BenchFixtures.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/FileStateStore.hpp"

#include <QApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <filesystem>

using namespace quorvel;

namespace {

// A stored state of one vault holding `count` variables.
struct StoredState {
    explicit StoredState(int count) : folder(bench::scratchFolder()) {
        store = std::make_shared<FileStateStore>(folder / "state.json");
        VaultService service(store, std::make_shared<NoopAuthenticator>());
        service.unlock("bench", ApprovalCapability::writeSecrets);
        const EnvVault vault = service.upsertVault("bench", (folder / "project").string(), std::nullopt);
        service.importVariables(bench::numberedVariables(count), vault.id);
    }
    ~StoredState() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::shared_ptr<FileStateStore> store;
};

template <class T> void await(const QFuture<T>& future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Model {
    explicit Model(std::shared_ptr<FileStateStore> store) {
        pool.setMaxThreadCount(4);
        AppModel::Dependencies deps;
        deps.makeService = [store] {
            return std::make_shared<VaultService>(store, std::make_shared<NoopAuthenticator>());
        };
        deps.servicePool = &pool;
        deps.scanPool = &pool;
        model = std::make_unique<AppModel>(std::move(deps));
    }
    ~Model() {
        pool.waitForDone();
        QCoreApplication::processEvents();
    }
    QThreadPool pool;
    std::unique_ptr<AppModel> model;
};

void coreUnlock(benchmark::State& state) {
    StoredState stored(int(state.range(0)));
    for (auto _ : state) {
        VaultService service(stored.store, std::make_shared<NoopAuthenticator>());
        service.unlock("bench", ApprovalCapability::readSecrets);
        benchmark::DoNotOptimize(service.snapshot());
        benchmark::DoNotOptimize(service.duplicateHints());
    }
    state.SetLabel(std::to_string(state.range(0)) + " variables");
}
BENCHMARK(coreUnlock)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

// From load() to the unlocked state published on the GUI thread.
void modelLoadAndUnlock(benchmark::State& state) {
    StoredState stored(int(state.range(0)));
    for (auto _ : state) {
        Model m(stored.store);
        await(m.model->load());
        await(m.model->unlock());
        if (!m.model->hasUnlockedSecretState())
            state.SkipWithError("unlock failed");
        benchmark::DoNotOptimize(m.model->state().vaults.size());
    }
    state.SetLabel(std::to_string(state.range(0)) + " variables");
}
BENCHMARK(modelLoadAndUnlock)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

void coreSetVariable(benchmark::State& state) {
    StoredState stored(int(state.range(0)));
    VaultService service(stored.store, std::make_shared<NoopAuthenticator>());
    service.unlock("bench", ApprovalCapability::readSecrets);
    const Uuid vaultID = service.snapshot()->vaults.front().id;
    int n = 0;
    for (auto _ : state) {
        service.setVariable(vaultID, "CHANGED", "value " + std::to_string(n++), "project");
        benchmark::DoNotOptimize(service.snapshot());
        benchmark::DoNotOptimize(service.duplicateHints());
    }
    state.SetLabel(std::to_string(state.range(0)) + " variables");
}
BENCHMARK(coreSetVariable)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One change from the call to its status on the GUI thread.
void modelSetVariable(benchmark::State& state) {
    StoredState stored(int(state.range(0)));
    Model m(stored.store);
    await(m.model->load());
    await(m.model->unlock());
    int n = 0;
    for (auto _ : state) {
        await(m.model->setVariable("CHANGED", "value " + std::to_string(n++), "project"));
        if (m.model->errorMessage())
            state.SkipWithError("the change failed");
    }
    state.SetLabel(std::to_string(state.range(0)) + " variables");
}
BENCHMARK(modelSetVariable)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
