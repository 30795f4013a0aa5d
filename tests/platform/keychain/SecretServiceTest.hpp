#pragma once

#include "TestServicesGuard.hpp"
#include "core/model/AppState.hpp"
#include "core/storage/Keychain.hpp"
#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"
#include "support/TemporaryDirectory.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::testing {

// The keyring service name of both items.
extern const std::string keychainService;
extern const Date keychainTestDate;

// A state of one vault with `count` variables whose values start with `valuePrefix`.
AppState stateWithVariables(int count, const std::string& valuePrefix);

// The sentence of the keychain error that `operation` throws, "(no error)" when it throws none.
std::string keychainMessage(const std::function<void()>& operation);

// Saves both items of the account, the vault state with one variable and one grant (as "grants-<account>").
void saveVaultAndGrants(const std::shared_ptr<Keychain>& keychain, const std::string& account,
                        const std::filesystem::path& metadataPath);

// Runs the removal the README gives for gnome-keyring and KWallet, `secret-tool clear service
// org.quorvel.Quorvel`, against the Secret Service on `busAddress`, with its HOME and log below `folder`;
// its exit status.
int clearWithSecretTool(const std::string& busAddress, const std::filesystem::path& folder);

// Saves vaults of about 32 kB, 100 kB and 5 MB, each under an account of its own, through a fresh keychain
// on the Secret Service of `busAddress`, and checks that another reads each back whole and that the provider
// keeps each byte for byte, as binary content where it keeps content types (gnome-keyring calls every
// secret plain text); an item of an earlier version, plain text, is read too and is binary content after
// its next save.
void expectVaultsKeptByteForByte(const std::string& busAddress, const std::filesystem::path& folder,
                                 bool keepsContentType);

// A test that writes into a Secret Service: only on the test services' private bus. Each test uses items of
// an account of its own, so tests share one Secret Service safely.
class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto refusal = refusalOutsideTestServices())
            FAIL() << *refusal;
    }

    const std::string account = "test-" + Uuid::random().toString();
    TemporaryDirectory dir;
    std::filesystem::path metadataPath = dir / "org.quorvel.Quorvel" / "vault-metadata.json";
};

} // namespace quorvel::testing
