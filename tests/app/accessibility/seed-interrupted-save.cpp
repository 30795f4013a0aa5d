// Leaves the program's store as a save killed after writing a tracked file leaves it: the item and the
// metadata file of the real program (keyring item "vault-state" on the session bus's Secret Service, the
// metadata file under DATA_HOME), the vault "shop" tracking PROJECTS/shop/.env, a note of a save that set
// A=2 in it, and the file holding what that save wrote. The next start of the program puts the file back and
// says so. Exits with 0 once the store is so, 1 with the reason otherwise.
//
// usage: seed-interrupted-save DATA_HOME PROJECTS
#include "core/auth/NoopAuthenticator.hpp"
#include "core/storage/KeychainAccounts.hpp"
#include "core/storage/KeychainStore.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/FileSystem.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/InterruptedSave.hpp"

#include <filesystem>
#include <iostream>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

std::shared_ptr<KeychainStore> programStore(const std::filesystem::path& dataHome) {
    return std::make_shared<KeychainStore>(std::make_shared<SecretServiceKeychain>(),
                                           std::string(bundleIdentifier), std::string(accounts::vaultState),
                                           dataHome / bundleIdentifier / "vault-metadata.json");
}

// The text the cut-short save writes into shop/.env.
bool holdsWhatTheSaveWrote(const std::filesystem::path& projects) {
    const auto text = files::readRegularFileIfExists(projects / "shop" / ".env");
    return text && text->find("A=2") != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " DATA_HOME PROJECTS\n";
        return 2;
    }
    const std::filesystem::path dataHome = argv[1];
    const std::filesystem::path projects = argv[2];
    // The first change of the kill tests: A=2 set in shop/.env.
    const InterruptedChange change = interruptedChanges(projects).front();
    // Every keyring call runs in a child: a process that has used D-Bus must not fork one that uses it again.
    for (int step = 1; step < 20; ++step) {
        startRound(projects, change, step, false);
        std::filesystem::remove_all(dataHome / bundleIdentifier);
        std::string report;
        const ChildEnd seeded = runInChild(
            [&](std::string&) {
                const auto store = programStore(dataHome);
                // Whatever an earlier start left in the item goes.
                store->saveState({});
                VaultService service(store, std::make_shared<NoopAuthenticator>());
                service.unlock("Unlock", ApprovalCapability::readSecrets);
                seedInterruptedSave(service, projects);
            },
            &report);
        if (seeded != ChildEnd::finished) {
            std::cerr << "seed-interrupted-save: the store could not be seeded: " << report << "\n";
            return 1;
        }
        const ChildEnd end = runKilledAt(
            step, [&] { return programStore(dataHome); }, change, &report);
        if (end == ChildEnd::failed) {
            std::cerr << "seed-interrupted-save: the save failed: " << report << "\n";
            return 1;
        }
        if (end == ChildEnd::finished)
            break;
        // Killed once the file holds the save's text, and before the item has it: the start puts it back.
        if (holdsWhatTheSaveWrote(projects))
            return 0;
    }
    std::cerr << "seed-interrupted-save: no write of the save left the file as the save wrote it\n";
    return 1;
}
