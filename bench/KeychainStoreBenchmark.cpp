// Saving and loading the whole state through the real Secret Service. Run it under
// scripts/with-test-services.sh: it writes into the keyring of the session bus, so it refuses a real one.
#include "core/auth/NoopAuthenticator.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/storage/StoreFile.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Sha256.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <libsecret/secret.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <time.h>

using namespace quorvel;

namespace {

// Without a project folder the vault tracks no file: the change is the store's work alone.
AppState stateWithVariables(int count, const std::optional<std::filesystem::path>& project = std::nullopt) {
    const Date when = currentDate();
    AppState state;
    EnvVault vault{Uuid::random(),
                   "bench",
                   project ? project->string() : "/home/dev/bench",
                   project ? std::optional<std::string>(".env") : std::nullopt,
                   {},
                   when};
    for (int i = 0; i < count; ++i) {
        const Uuid id = Uuid::random();
        const std::string key = "VARIABLE_" + std::to_string(i);
        const std::string value = "secret-value-" + id.toString();
        vault.variables.push_back({id, key, value, "project", when});
        state.secrets.push_back({id, key, value, "project", sha256Hex(value), std::string("manual"), when});
    }
    if (project)
        for (const auto& variable : vault.variables)
            state.projectSecretUses.push_back(
                {Uuid::random(), vault.projectPath, ".env", variable.key, variable.id, when, when});
    state.vaults.push_back(std::move(vault));
    return state;
}

// A store with an item of its own, already written once, and its metadata file in a fresh folder.
class StoreOnPrivateKeyring {
public:
    explicit StoreOnPrivateKeyring(const AppState& state)
        : folder_(std::filesystem::temp_directory_path() / ("quorvel-bench-" + Uuid::random().toString())),
          account_("bench-" + Uuid::random().toString()),
          store_(std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(),
                                                 std::string(bundleIdentifier), account_,
                                                 folder_ / "vault-metadata.json")) {
        store_->saveState(state);
    }
    StoreOnPrivateKeyring(const StoreOnPrivateKeyring&) = delete;
    StoreOnPrivateKeyring& operator=(const StoreOnPrivateKeyring&) = delete;
    // gnome-keyring rewrites its whole file on every change, so an item left behind would slow down
    // every later benchmark.
    ~StoreOnPrivateKeyring() {
        const std::string service(bundleIdentifier);
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account_.c_str()));
        secret_service_clear_sync(nullptr, nullptr, attributes, nullptr, nullptr);
        g_hash_table_unref(attributes);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    KeychainStore& store() { return *store_; }
    const std::shared_ptr<KeychainStore>& shared() const { return store_; }
    const std::string& account() const { return account_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string account_;
    std::shared_ptr<KeychainStore> store_;
};

// The least a change can cost: one write of the secret into an item already found, over a session
// already open, straight through libsecret.
class DirectSecretWrite {
public:
    explicit DirectSecretWrite(const std::string& account) {
        GError* error = nullptr;
        service_ = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        check(service_ != nullptr, error);
        const std::string service(bundleIdentifier);
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
        GList* items =
            secret_service_search_sync(service_, nullptr, attributes, SECRET_SEARCH_UNLOCK, nullptr, &error);
        g_hash_table_unref(attributes);
        check(items != nullptr, error);
        item_ = SECRET_ITEM(g_object_ref(items->data));
        g_list_free_full(items, g_object_unref);
    }
    DirectSecretWrite(const DirectSecretWrite&) = delete;
    DirectSecretWrite& operator=(const DirectSecretWrite&) = delete;
    ~DirectSecretWrite() {
        g_object_unref(item_);
        g_object_unref(service_);
    }

    void write(const std::string& data) {
        SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain");
        GError* error = nullptr;
        const bool written = secret_item_set_secret_sync(item_, value, nullptr, &error);
        secret_value_unref(value);
        check(written, error);
    }

private:
    static void check(bool ok, GError* error) {
        if (ok)
            return;
        const std::string message = error != nullptr ? error->message : "no item";
        if (error != nullptr)
            g_error_free(error);
        throw std::runtime_error(message);
    }

    SecretService* service_ = nullptr;
    SecretItem* item_ = nullptr;
};

// Only on the private bus of scripts/with-test-services.sh, which names it in QUORVEL_TEST_BUS_ADDRESS.
bool onPrivateKeyring(benchmark::State& state) {
    const char* marker = std::getenv("QUORVEL_TEST_BUS_ADDRESS");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (marker != nullptr && bus != nullptr && *marker != '\0' && std::string(marker) == bus)
        return true;
    state.SkipWithError("run under scripts/with-test-services.sh, which provides a throwaway keyring");
    return false;
}

double processCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void saveState(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    const AppState appState = stateWithVariables(static_cast<int>(state.range(0)));
    StoreOnPrivateKeyring fixture(appState);
    for (auto _ : state)
        fixture.store().saveState(appState);
}

void loadState(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    StoreOnPrivateKeyring fixture(stateWithVariables(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.store().loadState());
}

// Why the floor below writes a secret of exactly the change's size: gnome-keyring takes longer to write an
// item that grows than one that keeps its size, and less for one that shrinks. Direct writes in turns, one
// letter apart (same size), 300 bytes longer (grows) and back (shrinks).
void directWriteBySizeChange(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    const AppState appState = stateWithVariables(static_cast<int>(state.range(0)));
    StoreOnPrivateKeyring fixture(appState);
    DirectSecretWrite direct(fixture.account());
    const std::string secret = AppStateJson::encodeAppState(appState, JsonLayout::compact);
    std::string sameSize = secret;
    sameSize[sameSize.find("secret-value-") + 1] = 'E';
    const std::string grown = secret + std::string(300, ' ');
    direct.write(secret);

    double sameMs = 0;
    double grownMs = 0;
    double shrunkMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        direct.write(sameSize);
        sameMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        direct.write(grown);
        grownMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        direct.write(secret);
        shrunkMs += millisecondsSince(start);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["same_size_ms"] = sameMs / runs;
    state.counters["grown_ms"] = grownMs / runs;
    state.counters["shrunk_ms"] = shrunkMs / runs;
}

// One change of the vault service (setVariable on a state of N variables, item and metadata file written)
// against the floor of the same run, taken in turns so that both see the same machine: the floor is one
// direct write of a secret of the item's size plus one atomic write of a file of the metadata file's size.
// Every change adds an audit event, so the floor is re-encoded after each change rather than fixed at the
// start, where it would fall ever shorter than the item and shrink it on every write.
// The time reported is the change's; "ratio" is change over floor.
void changeAgainstFloor(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    StoreOnPrivateKeyring fixture(stateWithVariables(static_cast<int>(state.range(0))));
    VaultService service(fixture.shared(), std::make_shared<NoopAuthenticator>());
    service.unlock("bench", ApprovalCapability::writeSecrets);
    const Uuid vaultID = service.snapshot()->vaults.at(0).id;
    DirectSecretWrite direct(fixture.account());
    const auto floorFile = fixture.folder() / "floor.json";

    double floorMs = 0;
    double changeMs = 0;
    int changes = 0;
    std::size_t secretBytes = 0;
    std::size_t metadataBytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        service.setVariable(vaultID, "VARIABLE_0", "changed-" + std::to_string(changes++), "project");
        const double change = millisecondsSince(start);
        changeMs += change;
        state.SetIterationTime(change / 1000.0);

        // The floor writes what the change just wrote, one letter apart so that it is a real change: the
        // same size, because the keyring's cost depends on whether the item grows or shrinks.
        const auto current = service.snapshot();
        std::string secret = AppStateJson::encodeAppState(*current, JsonLayout::compact);
        const std::string metadata = AppStateJson::encodeMetadata(*current, JsonLayout::compact);
        const auto changed = secret.find("\"changed-");
        if (changed == std::string::npos)
            throw std::logic_error("the changed value is not in the item");
        secret[changed + 1] = 'C';
        secretBytes = secret.size();
        metadataBytes = metadata.size();

        start = std::chrono::steady_clock::now();
        direct.write(secret);
        storefile::write(floorFile, metadata);
        floorMs += millisecondsSince(start);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs / runs;
    state.counters["change_ms"] = changeMs / runs;
    state.counters["ratio"] = changeMs / floorMs;
    state.counters["secret_bytes"] = static_cast<double>(secretBytes);
    state.counters["metadata_bytes"] = static_cast<double>(metadataBytes);
}

// One change at N variables in a vault that tracks a 1,000-line .env, against the same change in a vault
// that tracks none, taken in turns so that both see the same machine. The tracked change also notes the save
// in the metadata file, keeps the file's old text and writes the file; "ratio" is tracked over untracked.
void trackedChangeAgainstUntracked(benchmark::State& state) {
    if (!onPrivateKeyring(state))
        return;
    const int count = static_cast<int>(state.range(0));
    const auto project =
        std::filesystem::temp_directory_path() / ("quorvel-bench-" + Uuid::random().toString());
    StoreOnPrivateKeyring tracked(stateWithVariables(count, project));
    // The same records, the vault tracking nothing: the same sizes of item and metadata file.
    AppState plainState = tracked.store().loadState();
    plainState.vaults[0].dotenvFileName.reset();
    StoreOnPrivateKeyring untracked(plainState);
    std::filesystem::create_directories(project);
    {
        const AppState written = tracked.store().loadState();
        std::string dotenv;
        for (int i = 0; i < 1000; ++i)
            dotenv += written.vaults[0].variables[static_cast<std::size_t>(i)].key + "=" +
                      written.vaults[0].variables[static_cast<std::size_t>(i)].value + "\n";
        storefile::write(project / ".env", dotenv);
    }
    VaultService plain(untracked.shared(), std::make_shared<NoopAuthenticator>());
    VaultService withFile(tracked.shared(), std::make_shared<NoopAuthenticator>());
    plain.unlock("bench", ApprovalCapability::writeSecrets);
    withFile.unlock("bench", ApprovalCapability::writeSecrets);
    const Uuid plainID = plain.snapshot()->vaults.at(0).id;
    const Uuid trackedID = withFile.snapshot()->vaults.at(0).id;

    double untrackedMs = 0;
    double trackedMs = 0;
    // This process's own work, without the keyring's: what the note adds shows here first.
    double untrackedCpuMs = 0;
    double trackedCpuMs = 0;
    int changes = 0;
    for (auto _ : state) {
        // The same value in both, of the same length each time, so that neither item grows.
        const std::string value = "changed-" + std::to_string(100000 + changes++);
        auto start = std::chrono::steady_clock::now();
        auto cpu = processCpuMs();
        plain.setVariable(plainID, "VARIABLE_0", value, "project");
        untrackedCpuMs += processCpuMs() - cpu;
        untrackedMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        cpu = processCpuMs();
        withFile.setVariable(trackedID, "VARIABLE_0", value, "project");
        trackedCpuMs += processCpuMs() - cpu;
        const double change = millisecondsSince(start);
        trackedMs += change;
        state.SetIterationTime(change / 1000.0);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["untracked_ms"] = untrackedMs / runs;
    state.counters["tracked_ms"] = trackedMs / runs;
    state.counters["ratio"] = trackedMs / untrackedMs;
    state.counters["untracked_cpu_ms"] = untrackedCpuMs / runs;
    state.counters["tracked_cpu_ms"] = trackedCpuMs / runs;
    state.counters["cpu_ratio"] = trackedCpuMs / untrackedCpuMs;
    std::error_code ignored;
    std::filesystem::remove_all(project, ignored);
}

} // namespace

BENCHMARK(saveState)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadState)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(directWriteBySizeChange)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(changeAgainstFloor)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(trackedChangeAgainstUntracked)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);
