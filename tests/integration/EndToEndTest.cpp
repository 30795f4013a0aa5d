/*
 * Runs VaultService against the Secret Service keychain and PAM under pam_wrapper, with a password
 * file named by PAM_MATRIX_PASSWD that each test writes. One test unlocks, creates a project
 * vault, imports, changes and exports variables, then starts a second service on the same store.
 * That second service checks that the metadata file holds only redacted values and that a reload
 * brings the secrets back. The other test checks that a wrong password is refused and recorded.
 * The tests are skipped unless PAM_WRAPPER is 1, and fail outright when the keychain refuses the
 * run.
 */
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/LocalAuthenticator.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/FileSystem.hpp"
#include "platform/keychain/TestServicesGuard.hpp"
#include "platform/linux/PamDeviceAuthContext.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::testing::readFile;

namespace {

constexpr const char* password = "correct horse";

// Types the password whenever PAM asks for it.
class Typist final : public PamConversation {
public:
    explicit Typist(std::string typed) : typed_(std::move(typed)) {}
    // Records every prompt's reason, so a test can count how often the service asked, and always
    // answers with the same text.
    bool ask(const PamPrompt& prompt, SecretText& answer) override {
        reasons.push_back(prompt.reason);
        answer.assign(typed_);
        return true;
    }
    std::vector<std::string> reasons;

private:
    std::string typed_;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A refusal ends the setup before the keychain store is built, so no keyring item is
        // created.
        if (const auto refusal = quorvel::testing::refusalOutsideTestServices())
            FAIL() << *refusal;
        const char* wrapper = std::getenv("PAM_WRAPPER");
        if (wrapper == nullptr || std::string(wrapper) != "1")
            GTEST_SKIP() << "needs pam_wrapper: run through ctest";
        const passwd* entry = ::getpwuid(::getuid());
        ASSERT_NE(entry, nullptr);
        const auto passwords = dir / "passdb";
        // One line, user:password:service, for the current user under the service name the PAM
        // context uses.
        files::writeAtomically(passwords, std::string(entry->pw_name) + ":" + password + ":" +
                                              PamDeviceAuthContext::serviceName + "\n");
        // Held by the fixture, so the variable stays set for the whole test and is restored
        // afterwards.
        passwordsFile.emplace("PAM_MATRIX_PASSWD", passwords.string());
        // Its own item, so that the run shares the private keyring with other tests safely.
        store = std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(),
                                                std::string(bundleIdentifier),
                                                "vault-state-" + Uuid::random().toString(), metadataPath);
    }

    std::shared_ptr<Authenticating> authenticator(std::shared_ptr<Typist> typist) {
        return std::make_shared<LocalAuthenticator>(PamDeviceAuthContext::factory(std::move(typist)));
    }

    quorvel::testing::TemporaryDirectory dir;
    std::optional<quorvel::testing::ScopedEnvironment> passwordsFile;
    // Built from dir, which is declared before it and therefore constructed first; members are
    // initialised in declaration order.
    std::filesystem::path metadataPath = dir / "data" / "org.quorvel.Quorvel" / "vault-metadata.json";
    std::shared_ptr<KeychainStore> store;
};

// Finds a variable by key and throws when none matches, so a missing key ends the test with a
// clear message.
const EnvVariable& named(const EnvVault& vault, const std::string& key) {
    for (const auto& variable : vault.variables)
        if (variable.key == key)
            return variable;
    throw std::runtime_error("no variable " + key);
}

} // namespace

TEST_F(EndToEnd, UnlockImportChangeExportAndReload) {
    const auto typist = std::make_shared<Typist>(password);
    Uuid vaultID;
    {
        VaultService service(store, authenticator(typist));
        service.unlock("Unlock Quorvel to access your environment variables.",
                       ApprovalCapability::readSecrets);
        const EnvVault vault = service.createProjectVault("shop", dir.path().string());
        vaultID = vault.id;
        service.importDotenv("API_TOKEN=first-secret\nDATABASE_URL=\"postgres://u:pw@db/shop\"\n", vault.id,
                             "project");
        const auto projectFile = dir / "shop" / ".env";
        // Quotes are written only where a value needs them: the URL loses the quotes it was
        // imported with, while the value with a space gains them after the update.
        EXPECT_EQ(readFile(projectFile), "API_TOKEN=first-secret\nDATABASE_URL=postgres://u:pw@db/shop\n");

        const EnvVault imported = service.snapshot()->vaults.at(0);
        service.updateVariable(vault.id, named(imported, "API_TOKEN").id, "API_TOKEN", "second secret",
                               "project");
        EXPECT_EQ(readFile(projectFile),
                  "API_TOKEN=\"second secret\"\nDATABASE_URL=postgres://u:pw@db/shop\n");

        const auto target = dir / "exported.env";
        const auto receipt =
            service.exportDotenv(vault.id, target.string(), std::nullopt, std::string("e2e"));
        EXPECT_EQ(receipt.keys, (std::vector<std::string>{"API_TOKEN", "DATABASE_URL"}));
        EXPECT_EQ(readFile(target), "API_TOKEN=\"second secret\"\nDATABASE_URL=postgres://u:pw@db/shop\n");
    }
    EXPECT_EQ(typist->reasons.size(), 5u); // unlock, create, import, update, export

    // The next start reads only the redacted copy; a reload asks PAM again and reads the keyring.
    VaultService restarted(store, authenticator(typist));
    // Without a reload the new service knows both variables, but their values are empty.
    EXPECT_EQ(restarted.snapshot()->vaults.at(0).variables.size(), 2u);
    EXPECT_EQ(named(restarted.snapshot()->vaults.at(0), "API_TOKEN").value, "");
    restarted.reload("Reload");
    const EnvVault reloaded = restarted.snapshot()->vaults.at(0);
    EXPECT_EQ(reloaded.id, vaultID);
    EXPECT_EQ(named(reloaded, "API_TOKEN").value, "second secret");
    EXPECT_EQ(restarted.snapshot()->auditEvents.size(), 3u); // import, update, export

    const std::string metadata = readFile(metadataPath);
    EXPECT_NE(metadata.find("API_TOKEN"), std::string::npos);
    // The metadata file names the keys but holds none of the values, not even the URL's scheme.
    for (const char* secret : {"first-secret", "second secret", "postgres://"})
        EXPECT_EQ(metadata.find(secret), std::string::npos) << secret;
}

TEST_F(EndToEnd, AWrongPasswordIsRefusedAndRecorded) {
    VaultService service(store, authenticator(std::make_shared<Typist>("wrong")));
    try {
        service.unlock("Unlock", ApprovalCapability::readSecrets);
        FAIL() << "a wrong password unlocked the vault";
    } catch (const DeviceAuthError& error) {
        EXPECT_EQ(error.code(), DeviceAuthError::Code::failed);
    }
    // The refused unlock loads no secret state, yet it still records exactly one failedAuth event.
    EXPECT_FALSE(service.hasLoadedSecretState());
    ASSERT_EQ(service.snapshot()->auditEvents.size(), 1u);
    EXPECT_EQ(service.snapshot()->auditEvents[0].type, AuditEvent::EventType::failedAuth);
    // Locked, so only the metadata file holds it.
    EXPECT_NE(readFile(metadataPath).find("Authentication failed"), std::string::npos);
}
