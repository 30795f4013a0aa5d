#pragma once

#include "core/model/QuorvelError.hpp"
#include "core/service/VaultService.hpp"
#include "support/ExpectThrow.hpp"
#include "support/FailingFileAccess.hpp"
#include "support/MemoryStateStore.hpp"
#include "support/ScriptedAuthenticator.hpp"
#include "support/TemporaryDirectory.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quorvel::testing {

// A service over a memory store, a scripted prompt, a clock the test sets and the real file system in a
// temporary folder.
class ServiceFixture : public ::testing::Test {
public:
    TemporaryDirectory dir;
    Date now = makeUtcDate(2026, 5, 1, 12);
    std::shared_ptr<MemoryStateStore> store = std::make_shared<MemoryStateStore>();
    std::shared_ptr<ScriptedAuthenticator> prompt = std::make_shared<ScriptedAuthenticator>();
    std::shared_ptr<FailingFileAccess> files = std::make_shared<FailingFileAccess>();
    std::unique_ptr<VaultService> service;

    VaultService& start() {
        service = std::make_unique<VaultService>(store, prompt, files, [this] { return now; });
        return *service;
    }
    VaultService& unlocked() {
        start().unlock("Unlock", ApprovalCapability::readSecrets);
        return *service;
    }
    AppState state() const { return *service->snapshot(); }

    // A vault whose project folder is inside the temporary folder; it tracks `.env` when asked to.
    EnvVault addVault(const std::string& name, bool tracked = true) {
        return service->upsertVault(name, (dir / name).string(),
                                    tracked ? std::optional<std::string>(".env") : std::nullopt);
    }
    std::optional<EnvVariable> variable(const Uuid& vaultID, const std::string& key) const {
        for (const auto& vault : state().vaults)
            if (vault.id == vaultID)
                for (const auto& v : vault.variables)
                    if (v.key == key)
                        return v;
        return std::nullopt;
    }
};

inline EnvVariable makeVariable(std::string key, std::string value, std::string scope = "project") {
    return {Uuid::random(), std::move(key), std::move(value), std::move(scope), currentDate()};
}

} // namespace quorvel::testing
