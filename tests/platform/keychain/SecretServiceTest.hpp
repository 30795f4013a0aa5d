#pragma once

#include "TestServicesGuard.hpp"
#include "core/model/AppState.hpp"
#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"
#include "support/TemporaryDirectory.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {

// The keyring service name of both items.
extern const std::string keychainService;
extern const Date keychainTestDate;

// A state of one vault with `count` variables whose values start with `valuePrefix`.
AppState stateWithVariables(int count, const std::string& valuePrefix);

// The sentence of the keychain error that `operation` throws, "(no error)" when it throws none.
std::string keychainMessage(const std::function<void()>& operation);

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
