/*
 * Drives the service from several threads against the fixture's prompt, which can hold prompts
 * open. A test holds prompts, starts the blocking call on its own thread, waits until the prompt
 * is raised, acts, then releases. The checks cover calls made in the meantime, shared loading on
 * unlock, a vault removed under a waiting call, and parallel writers.
 */
#include "ServiceFixture.hpp"
#include "core/dotenv/DotenvCodec.hpp"

#include <future>
#include <thread>

using namespace quorvel;
using namespace quorvel::testing;

// The service is re-entrant at the prompt: a call waiting for the device owner blocks nobody.
using Concurrency = ServiceFixture;

TEST_F(Concurrency, OtherCallsCompleteWhileOneWaitsInItsPrompt) {
    unlocked();
    const EnvVault vault = addVault("shop", false);
    prompt->holdPrompts("Store A in the system keyring.");
    auto waiting =
        std::async(std::launch::async, [&] { service->setVariable(vault.id, "A", "1", "project"); });
    // Waiting for the prompt makes sure the async call is blocked inside it before the rename and
    // the second write start.
    prompt->waitForPrompts(1);

    service->renameVault(vault.id, "renamed");
    service->setVariable(vault.id, "B", "2", "project");
    EXPECT_EQ(service->snapshot()->vaults[0].name, "renamed");
    EXPECT_EQ(service->duplicateHints().size(), 0u);

    prompt->release();
    waiting.get();
    const auto variables = state().vaults[0].variables;
    ASSERT_EQ(variables.size(), 2u);
    // B lands first because A is written only after its prompt is released.
    EXPECT_EQ(variables[0].key, "B");
    EXPECT_EQ(variables[1].key, "A");
}

TEST_F(Concurrency, TwoWaitingUnlocksReadTheProtectedStateOnce) {
    AppState stored;
    stored.vaults.push_back(
        {Uuid::random(), "shop", "/shop", std::nullopt, {makeVariable("A", "1")}, currentDate()});
    store->seed(stored);
    start();
    prompt->holdPrompts();
    auto first =
        std::async(std::launch::async, [&] { service->unlock("one", ApprovalCapability::readSecrets); });
    auto second =
        std::async(std::launch::async, [&] { service->unlock("two", ApprovalCapability::readSecrets); });
    prompt->waitForPrompts(2);
    // Neither unlock reads the protected store while its prompt is held; after both finish, the
    // store has been read exactly once.
    EXPECT_EQ(store->loadStateCount, 0);
    prompt->release();
    first.get();
    second.get();
    EXPECT_EQ(store->loadStateCount, 1);
    EXPECT_EQ(state().vaults[0].variables[0].value, "1");
}

TEST_F(Concurrency, AVaultDeletedDuringAPromptEndsTheWaitingCall) {
    unlocked();
    const EnvVault vault = addVault("shop", false);
    prompt->holdPrompts("Store A in the system keyring.");
    auto waiting =
        std::async(std::launch::async, [&] { service->setVariable(vault.id, "A", "1", "project"); });
    prompt->waitForPrompts(1);
    service->deleteVault(vault.id);
    prompt->release();
    // The write finishes after its vault is gone and fails with this message, and the vault stays
    // deleted.
    EXPECT_TRUE(throwsError<QuorvelError>([&] { waiting.get(); }, "Vault not found."));
    EXPECT_TRUE(state().vaults.empty());
}

// Eight threads each set ten distinct keys, so 80 variables must reach the state, the stored item
// and the vault's .env file; the snapshot calls mix reads in with the writes.
TEST_F(Concurrency, ManyWritersNeverLoseAChange) {
    unlocked();
    const EnvVault vault = addVault("shop");
    constexpr int writers = 8;
    constexpr int each = 10;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < each; ++i) {
                service->setVariable(vault.id, "K" + std::to_string(w) + "_" + std::to_string(i), "v",
                                     "project");
                (void)service->snapshot()->vaults.size();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(state().vaults[0].variables.size(), static_cast<std::size_t>(writers * each));
    EXPECT_EQ(store->item->vaults[0].variables.size(), static_cast<std::size_t>(writers * each));
    EXPECT_EQ(DotenvCodec::parse(readFile(dir / "shop" / ".env"), "project").size(),
              static_cast<std::size_t>(writers * each));
}
