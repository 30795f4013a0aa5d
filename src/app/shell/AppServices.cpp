/*
 * Assembles the production AppModel::Dependencies: one Secret Service keychain shared by the vault
 * store and the authorization-grant store, a PAM-backed authenticator speaking through the given
 * conversation, the system clipboard, the approved-folder scan and the two thread pools passed in.
 */
#include "app/shell/AppServices.hpp"

#include "app/clipboard/Clipboard.hpp"
#include "core/auth/LocalAuthenticator.hpp"
#include "core/storage/KeychainAccounts.hpp"
#include "core/storage/KeychainAuthorizationGrantStore.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "platform/linux/PamDeviceAuthContext.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"

namespace quorvel {

AppModel::Dependencies productionDependencies(std::shared_ptr<PamConversation> conversation,
                                              QThreadPool* servicePool, QThreadPool* scanPool) {
    auto keychain = std::make_shared<SecretServiceKeychain>();
    AppModel::Dependencies dependencies;
    // Each call builds a fresh authenticator, store and VaultService over the shared keychain;
    // only the keychain and the conversation are captured.
    dependencies.makeService = [keychain, conversation] {
        // Without a grant store: the program asks the device owner every time.
        auto authenticator =
            std::make_shared<LocalAuthenticator>(PamDeviceAuthContext::factory(conversation));
        auto store = std::make_shared<KeychainStore>(keychain, std::string(bundleIdentifier),
                                                     std::string(accounts::vaultState));
        return std::make_shared<VaultService>(store, authenticator);
    };
    // A grant store is opened on each call and asked for the grants still valid at `at`.
    dependencies.readValidGrants = [keychain](Date at) {
        KeychainAuthorizationGrantStore grants(keychain, std::string(bundleIdentifier),
                                               std::string(accounts::authorizationGrants));
        return grants.validGrants(at);
    };
    dependencies.keychain = keychain;
    // The clock function itself is stored, so each call of `now` gives the current date.
    dependencies.now = currentDate;
    dependencies.clipboard = std::make_shared<Clipboard>();
    dependencies.scan = AppModel::approvedDirectoryScan();
    dependencies.servicePool = servicePool;
    dependencies.scanPool = scanPool;
    return dependencies;
}

} // namespace quorvel
