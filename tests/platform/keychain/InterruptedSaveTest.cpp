#include "support/InterruptedSave.hpp"

#include "TestServicesGuard.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::testing;

// A save over the Secret Service killed at each of its writes, and the next start. Every keyring call runs in
// a child of its own: a process that has used D-Bus must not fork one that uses it again, so this test
// process never does (and has a program of its own).
class InterruptedKeyringSave : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto refusal = refusalOutsideTestServices())
            FAIL() << *refusal;
    }

    // The test's own item, on the test services' keyring.
    std::shared_ptr<KeychainStore> store() const {
        return std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(),
                                               std::string(bundleIdentifier), account, metadataPath);
    }
    std::unique_ptr<VaultService> open(std::shared_ptr<SecretStoring> over,
                                       std::shared_ptr<FileAccess> files = FileAccess::local()) const {
        auto service = std::make_unique<VaultService>(std::move(over), std::make_shared<NoopAuthenticator>(),
                                                      std::move(files));
        service->unlock("Unlock", ApprovalCapability::readSecrets);
        return service;
    }
    // Runs `work` in a child; its report, or why it did not finish.
    std::string inChild(const std::function<void(std::string&)>& work) const {
        std::string report;
        const ChildEnd end = runInChild(work, &report);
        return end == ChildEnd::finished ? report : "(the child did not finish: " + report + ")";
    }

    const std::string account = "test-" + Uuid::random().toString();
    TemporaryDirectory dir;
    std::filesystem::path metadataPath = dir / "data" / "org.quorvel.Quorvel" / "vault-metadata.json";
};

// Each round twice: the user leaves the files alone until the next start, or adds a line to one by hand.
TEST_F(InterruptedKeyringSave, AKillAtAnyWriteOfASaveIsSettledAtTheNextStart) {
    for (const auto& change : interruptedChanges(dir.path())) {
        for (const bool handEdited : {false, true}) {
            bool finished = false;
            for (int step = 1; !finished; ++step) {
                SCOPED_TRACE(startRound(dir.path(), change, step, handEdited));
                ASSERT_LT(step, 20);
                // A state that replaces whatever an earlier round left in the item.
                ASSERT_EQ(inChild([&](std::string&) {
                              store()->saveState({});
                              seedInterruptedSave(*open(store()), dir.path());
                          }),
                          "");
                std::string report;
                const ChildEnd end = runKilledAt(
                    step, [&] { return store(); }, change, &report);
                ASSERT_NE(end, ChildEnd::failed) << report;
                finished = end == ChildEnd::finished;
                // A temporary file of a write cut short before its rename waits for the next start.
                EXPECT_EQ(strangersInProjects(dir.path(), true), "");
                if (handEdited)
                    addLineByHand(dir.path());

                EXPECT_EQ(inChild([&](std::string& wrong) {
                              const auto over = store();
                              wrong = wrongAfterRestart(*open(over), *over, dir.path(), handEdited);
                          }),
                          "");
            }
        }
    }
}
