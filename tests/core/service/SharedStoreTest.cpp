#include "ServiceFixture.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/storage/FileStateStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/FileLock.hpp"
#include "support/HistoryFixtures.hpp"
#include "support/InMemoryKeychain.hpp"

#include <condition_variable>
#include <future>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::testing;

// The program and the command-line side are two services over one store, in two processes.
class SharedStore : public ::testing::Test {
public:
    TemporaryDirectory dir;
    std::filesystem::path statePath = dir / "data" / "state.json";

    std::unique_ptr<VaultService>
    openService(std::shared_ptr<Authenticating> authenticator = std::make_shared<NoopAuthenticator>(),
                std::chrono::milliseconds wait = VaultService::defaultStoreWait) {
        return std::make_unique<VaultService>(std::make_shared<FileStateStore>(statePath),
                                              std::move(authenticator), FileAccess::local(), currentDate,
                                              wait);
    }
    std::set<std::string> storedKeys() {
        std::set<std::string> keys;
        const AppState stored = FileStateStore(statePath).loadState();
        for (const auto& variable : stored.vaults.at(0).variables)
            keys.insert(variable.key);
        return keys;
    }
};

// Each change is built on what the other service saved, whatever either holds in memory.
TEST_F(SharedStore, InterleavedChangesOfTwoServicesAllSurvive) {
    auto first = openService();
    first->unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = first->upsertVault("shop", (dir / "shop").string(), std::nullopt);
    auto second = openService();
    second->unlock("Unlock", ApprovalCapability::readSecrets);

    first->setVariable(vault.id, "A", "1", "project");
    second->setVariable(vault.id, "B", "2", "project");
    first->setVariable(vault.id, "C", "3", "project");
    second->renameVault(vault.id, "renamed");
    first->recordAuditEvent({Uuid::random(), AuditEvent::EventType::scan, currentDate(), "noted", {}});

    EXPECT_EQ(storedKeys(), (std::set<std::string>{"A", "B", "C"}));
    const AppState stored = FileStateStore(statePath).loadState();
    EXPECT_EQ(stored.vaults[0].name, "renamed");
    EXPECT_EQ(stored.auditEvents.back().summary, "noted");
    EXPECT_EQ(first->snapshot()->vaults, stored.vaults);
}

TEST_F(SharedStore, TwoProcessesWritingAtOnceLoseNoUpdate) {
    const Uuid vaultID = [&] {
        auto setup = openService();
        setup->unlock("Unlock", ApprovalCapability::readSecrets);
        return setup->upsertVault("shop", (dir / "shop").string(), std::string(".env")).id;
    }();
    constexpr int processes = 2;
    constexpr int updates = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                auto service = openService();
                for (int i = 0; i < updates; ++i)
                    service->setVariable(vaultID, "P" + std::to_string(p) + "_" + std::to_string(i), "v",
                                         "project");
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(storedKeys().size(), std::size_t{processes * updates});
    // The tracked file followed every change too.
    const std::string dotenv = readFile(dir / "shop" / ".env");
    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < updates; ++i)
            EXPECT_NE(dotenv.find("P" + std::to_string(p) + "_" + std::to_string(i) + "=v"),
                      std::string::npos);
}

TEST_F(SharedStore, AnOperationThatCannotGetTheStoreFailsAfterItsWaitAndChangesNothing) {
    auto service = openService(std::make_shared<NoopAuthenticator>(), std::chrono::milliseconds(50));
    service->unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = service->upsertVault("shop", (dir / "shop").string(), std::nullopt);
    const std::string before = readFile(statePath);
    {
        const FileLock other(statePath.string() + ".lock", std::chrono::milliseconds(0));
        EXPECT_TRUE(throwsError<QuorvelError>(
            [&] { service->setVariable(vault.id, "A", "1", "project"); },
            "Another Quorvel process is changing the vaults and did not finish within 1 second. Nothing "
            "was changed; try again."));
        EXPECT_EQ(readFile(statePath), before);
        EXPECT_TRUE(service->snapshot()->vaults[0].variables.empty());
    }
    service->setVariable(vault.id, "A", "1", "project");
    EXPECT_EQ(storedKeys(), std::set<std::string>{"A"});
}

// The lock is taken after the prompt: a service waiting for the device owner blocks no other process.
TEST_F(SharedStore, AWaitingPromptDoesNotHoldTheStore) {
    auto prompt = std::make_shared<ScriptedAuthenticator>();
    auto waiting = openService(prompt);
    auto other = openService(std::make_shared<NoopAuthenticator>(), std::chrono::milliseconds(0));
    other->unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = other->upsertVault("shop", (dir / "shop").string(), std::nullopt);

    prompt->holdPrompts();
    auto change =
        std::async(std::launch::async, [&] { waiting->setVariable(vault.id, "A", "1", "project"); });
    prompt->waitForPrompts(1);
    other->setVariable(vault.id, "B", "2", "project");
    prompt->release();
    change.get();
    EXPECT_EQ(storedKeys(), (std::set<std::string>{"A", "B"}));
}

namespace {

// A keyring as one process sees it: locked until its own prompt, which a person answers, is answered. The
// items are shared with the other processes' keyrings.
class PromptingKeychain final : public Keychain {
public:
    explicit PromptingKeychain(std::shared_ptr<InMemoryKeychain> items, bool locked)
        : items_(std::move(items)), locked_(locked) {}

    KeychainResult unlock(const KeychainItemQuery&, const KeychainReadContext& context) override {
        if (context.interactionAllowed)
            prompt();
        return {};
    }
    KeychainReadResult copyMatching(const KeychainItemQuery& query,
                                    const KeychainReadContext& context) override {
        if (context.interactionAllowed)
            prompt();
        return items_->copyMatching(query, context);
    }
    KeychainResult update(const KeychainItemQuery& query, const KeychainAttributes& attributes) override {
        prompt();
        return items_->update(query, attributes);
    }
    KeychainResult add(const KeychainItemQuery& query, const KeychainAttributes& attributes) override {
        prompt();
        return items_->add(query, attributes);
    }
    std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                             KeychainAccessControlFlags flags) override {
        return items_->createAccessControl(accessibility, flags);
    }
    std::optional<std::string> errorMessage(KeychainStatus status) override {
        return items_->errorMessage(status);
    }

    void waitForPrompt() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return prompting_; });
    }
    void answer() {
        const std::lock_guard lock(mutex_);
        locked_ = false;
        changed_.notify_all();
    }

private:
    void prompt() {
        std::unique_lock lock(mutex_);
        if (!locked_)
            return;
        prompting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !locked_; });
    }

    std::shared_ptr<InMemoryKeychain> items_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool locked_;
    bool prompting_ = false;
};

} // namespace

// The keyring's own prompt is answered before the locks are taken: while it waits for a person, the same
// service records an event and another process changes the store.
TEST_F(SharedStore, AWaitingKeyringPromptHoldsNeitherTheStoreNorTheService) {
    auto items = std::make_shared<InMemoryKeychain>();
    const auto metadata = dir / "data" / "vault-metadata.json";
    const auto open = [&](std::shared_ptr<Keychain> keychain, std::chrono::milliseconds wait) {
        return std::make_unique<VaultService>(
            std::make_shared<KeychainStore>(std::move(keychain), "org.quorvel.Quorvel", "vault-state",
                                            metadata),
            std::make_shared<NoopAuthenticator>(), FileAccess::local(), currentDate, wait);
    };
    auto other = open(std::make_shared<PromptingKeychain>(items, false), std::chrono::milliseconds(0));
    other->unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = other->upsertVault("shop", (dir / "shop").string(), std::nullopt);

    auto keyring = std::make_shared<PromptingKeychain>(items, true);
    auto waiting = open(keyring, VaultService::defaultStoreWait);
    auto unlock =
        std::async(std::launch::async, [&] { waiting->unlock("Unlock", ApprovalCapability::readSecrets); });
    keyring->waitForPrompt();
    auto proceed = std::async(std::launch::async, [&] {
        waiting->recordAuditEvent({Uuid::random(), AuditEvent::EventType::scan, currentDate(), "noted", {}});
        other->setVariable(vault.id, "B", "2", "project");
    });
    // Long enough for any machine; on a service that prompted under its locks, both would wait for the
    // person.
    const bool proceeded = proceed.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    keyring->answer();
    unlock.get();
    proceed.get();
    EXPECT_TRUE(proceeded);
    ASSERT_EQ(waiting->snapshot()->vaults.size(), 1u);
    EXPECT_EQ(waiting->snapshot()->vaults[0].variables.at(0).key, "B");
    const auto& events = waiting->snapshot()->auditEvents;
    EXPECT_TRUE(
        std::any_of(events.begin(), events.end(), [](const AuditEvent& e) { return e.summary == "noted"; }));
}

// A refused prompt never waits on a store that another process holds: the caller hears the refusal at once,
// not a busy store, and the refusal is saved with the next change, beside what the other process wrote.
TEST_F(SharedStore, ARefusalIsPassedOnAtOnceWhileAnotherProcessHoldsTheStoreAndSavedLater) {
    auto prompt = std::make_shared<ScriptedAuthenticator>();
    auto service = openService(prompt, std::chrono::milliseconds(60000));
    {
        const FileLock other(statePath.string() + ".lock", std::chrono::milliseconds(0));
        prompt->refuseWith(std::make_exception_ptr(QuorvelError::authenticationFailed("Canceled")));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(
            throwsError<QuorvelError>([&] { service->unlock("Unlock", ApprovalCapability::readSecrets); },
                                      "Authentication failed: Canceled"));
        // Far below the store's wait of a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        ASSERT_EQ(service->snapshot()->auditEvents.size(), 1u);
    }
    auto writer = openService();
    writer->unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = writer->upsertVault("shop", (dir / "shop").string(), std::nullopt);

    prompt->approve();
    service->setVariable(vault.id, "A", "1", "project");
    const AppState stored = FileStateStore(statePath).loadState();
    ASSERT_EQ(stored.vaults.size(), 1u);
    EXPECT_TRUE(std::any_of(stored.auditEvents.begin(), stored.auditEvents.end(),
                            [](const AuditEvent& e) { return e.type == AuditEvent::EventType::failedAuth; }));
}

namespace {

// The plain-file store, counting its full reads (the redacted read of this store is one too).
class CountingStore final : public SecretStoring {
public:
    explicit CountingStore(std::filesystem::path path) : file_(std::move(path)) {}
    AppState loadState() override {
        ++loads;
        return file_.loadState();
    }
    void saveState(const AppState& state) override { file_.saveState(state); }
    std::optional<std::filesystem::path> lockPath() const override { return file_.lockPath(); }
    int loads = 0;

private:
    FileStateStore file_;
};

} // namespace

// What another process wrote is read once: by the first unlock after it, and by a reload.
TEST_F(SharedStore, AChangeOfAnotherProcessIsReadOnceByTheNextUnlockOrReload) {
    auto writer = openService();
    writer->unlock("Unlock", ApprovalCapability::readSecrets);
    const EnvVault vault = writer->upsertVault("shop", (dir / "shop").string(), std::nullopt);

    auto store = std::make_shared<CountingStore>(statePath);
    VaultService reader(store, std::make_shared<NoopAuthenticator>(), FileAccess::local(), currentDate);
    writer->setVariable(vault.id, "A", "1", "project");
    store->loads = 0;
    reader.unlock("Unlock", ApprovalCapability::readSecrets);
    EXPECT_EQ(store->loads, 1) << "unlock";

    writer->setVariable(vault.id, "B", "2", "project");
    store->loads = 0;
    reader.reload("Reload");
    EXPECT_EQ(store->loads, 1) << "reload";
    EXPECT_EQ(reader.snapshot()->vaults.at(0).variables.size(), 2u);

    store->loads = 0;
    reader.reload("Reload");
    EXPECT_EQ(store->loads, 1) << "a reload reads even when nothing changed";
}

// A history past the keyring item's cap, as a long-used vault had before the history had a bound: the next
// change saves again, with the history cut to its bound, and the user is told.
TEST_F(SharedStore, AHistoryPastTheCapIsSavedAgainWithinItsBound) {
    AppState stored;
    stored.vaults.push_back(
        {Uuid::random(), "shop", (dir / "shop").string(), std::nullopt, {}, currentDate()});
    stored.auditEvents = importHistory(KeychainStore::defaultMaxSize + (1 << 20), makeUtcDate(2020, 1, 1));
    FileStateStore(statePath).saveState(stored);

    auto service = openService();
    service->setVariable(stored.vaults[0].id, "A", "1", "project");
    const AppState saved = FileStateStore(statePath).loadState();
    EXPECT_EQ(saved.vaults[0].variables.at(0).key, "A");
    EXPECT_LE(historySize(saved.auditEvents), AuditRetention::maxHistorySize);
    EXPECT_EQ(saved.auditEvents.back().summary, "Stored A in shop");
    const std::size_t dropped = stored.auditEvents.size() + 1 - saved.auditEvents.size();
    EXPECT_EQ(saved.auditEvents.front().id, stored.auditEvents[dropped].id) << "the oldest went";
    EXPECT_EQ(service->takeNotice(), "The history had grown past the 2097152 bytes that Quorvel keeps: the "
                                     "history's " +
                                         std::to_string(dropped) + " oldest events were dropped");
}

namespace {

// Before each write of a save, to the store or to a tracked file: the hook may start a second service there,
// or make the write fail.
struct WriteSteps {
    int count = 0;
    std::function<void(int)> before = [](int) {};
    void next() { before(++count); }
};

class SteppedStore final : public SecretStoring {
public:
    SteppedStore(std::shared_ptr<SecretStoring> inner, WriteSteps& steps)
        : inner_(std::move(inner)), steps_(steps) {}
    AppState loadState() override { return inner_->loadState(); }
    void saveState(const AppState& state) override {
        steps_.next();
        inner_->saveState(state);
    }
    AppState loadMetadata() override { return inner_->loadMetadata(); }
    void saveMetadata(const AppState& state) override { saveMetadata(state, {}); }
    SaveNotes loadSaveNotes() override { return inner_->loadSaveNotes(); }
    void saveMetadata(const AppState& state, const SaveNotes& notes) override {
        steps_.next();
        inner_->saveMetadata(state, notes);
    }
    std::optional<std::filesystem::path> lockPath() const override { return inner_->lockPath(); }
    std::string saveNotesPlace() const override { return inner_->saveNotesPlace(); }
    std::optional<std::filesystem::path> keptTextFolder() const override { return inner_->keptTextFolder(); }

private:
    std::shared_ptr<SecretStoring> inner_;
    WriteSteps& steps_;
};

class SteppedFiles final : public FileAccess {
public:
    explicit SteppedFiles(WriteSteps& steps) : steps_(steps) {}
    void writeAtomically(const files::Directory& folder, const std::string& name, std::string_view contents,
                         files::ModePolicy policy) override {
        steps_.next();
        FileAccess::writeAtomically(folder, name, contents, policy);
    }

private:
    WriteSteps& steps_;
};

} // namespace

// A save that fails with its outcome known settles its own note. A second process started at any step of it,
// even while the first holds the store, never acts on that note afterwards: a line the user typed by hand
// after the failure stays. The writes of the save: the note, the old text kept, the tracked file, the item,
// the metadata; a failure of the item's write leaves the outcome unknown and the note for the next read, so
// it is not among the failures here.
TEST_F(SharedStore, ASecondProcessNeverActsOnANoteTheFirstSettled) {
    for (const int failing : {1, 2, 3, 5}) {
        for (int started = 1; started <= failing; ++started) {
            SCOPED_TRACE("fails at write " + std::to_string(failing) + ", second started before write " +
                         std::to_string(started));
            std::filesystem::remove_all(dir / "data");
            std::filesystem::remove_all(dir / "shop");
            const auto envPath = dir.write("shop/.env", "A=1\n");
            Uuid shopID;
            {
                auto seed = openService();
                shopID = seed->upsertVault("shop", (dir / "shop").string(), std::string(".env")).id;
                seed->setVariable(shopID, "A", "1", "project");
            }
            WriteSteps steps;
            auto first = std::make_unique<VaultService>(
                std::make_shared<SteppedStore>(std::make_shared<FileStateStore>(statePath), steps),
                std::make_shared<NoopAuthenticator>(), std::make_shared<SteppedFiles>(steps));
            first->unlock("Unlock", ApprovalCapability::readSecrets);

            std::unique_ptr<VaultService> second;
            steps.count = 0;
            steps.before = [&](int step) {
                if (step == started)
                    second = openService();
                if (step == failing)
                    throw FileError(std::make_error_code(std::errc::io_error), "The disk failed.");
            };
            EXPECT_THROW(first->setVariable(shopID, "A", "2", "project"), std::exception);
            steps.before = [](int) {};
            ASSERT_TRUE(second);
            EXPECT_EQ(readFile(envPath), "A=1\n");
            EXPECT_TRUE(FileStateStore(statePath).loadSaveNotes().empty()) << "settled by the first";

            dir.write("shop/.env", "A=typed by hand\n");
            second->unlock("Unlock", ApprovalCapability::readSecrets);
            second->setVariable(shopID, "B", "2", "project");
            const std::string after = readFile(envPath);
            EXPECT_TRUE(after.starts_with("A=typed by hand\n")) << after;
            EXPECT_TRUE(after.ends_with("B=2\n")) << after;
            EXPECT_EQ(second->takeNotice(), std::nullopt);
        }
    }
}
