#include "KeePassXc.hpp"

#include "BusCall.hpp"
#include "ChildProcess.hpp"
#include "SecretServiceProbe.hpp"

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace quorvel::testing {

namespace {

// Every change is saved as it is made, so a KeePassXC that does not quit, because an unlock dialog that
// nobody answers is still open, loses nothing when it is killed.
constexpr auto quitLimit = std::chrono::seconds(3);
constexpr const char* password = "throwaway";

// Auto-saved after every change, so that a stop loses nothing and no "save changes?" dialog holds a lock
// or an exit; the integration asks nothing before it hands out or deletes an item; a search answers at once
// instead of waiting for an unlock dialog (unless the test asks for it); nothing locks by itself.
constexpr const char* settings = R"([General]
ConfigVersion=2
SingleInstance=false
RememberLastDatabases=false
OpenPreviousDatabasesOnStartup=false
AutoSaveAfterEveryChange=true
AutoSaveOnExit=true
[GUI]
ShowTrayIcon=false
CheckForUpdates=false
[Security]
LockDatabaseIdle=false
LockDatabaseScreenLock=false
[FdoSecrets]
Enabled=true
ShowNotification=false
ConfirmAccessItem=false
ConfirmDeleteItem=false
)";

// A database of one group, which its custom data names as the group the integration exposes.
constexpr const char* database = R"(<?xml version="1.0" encoding="UTF-8"?>
<KeePassFile>
  <Meta>
    <DatabaseName>Quorvel test</DatabaseName>
    <CustomData><Item>
      <Key>FDO_SECRETS_EXPOSED_GROUP</Key>
      <Value>{00000000-0000-0000-0000-000000000001}</Value>
    </Item></CustomData>
  </Meta>
  <Root><Group>
    <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
    <Name>Quorvel test</Name>
  </Group></Root>
</KeePassFile>
)";

} // namespace

std::optional<std::string> KeePassXc::unavailable() {
    for (const char* program : {"keepassxc", "keepassxc-cli"})
        if (!installed(program))
            return std::string(program) +
                   " is not installed: the KeePassXC tests need Debian's keepassxc package, which ./test "
                   "installs through scripts/common.sh.";
    return std::nullopt;
}

KeePassXc::KeePassXc(const std::string& busAddress, const std::filesystem::path& folder,
                     bool unlockBeforeSearch)
    : busAddress_(busAddress), folder_(folder) {
    std::filesystem::create_directories(folder_);
    const auto file = folder_ / "test.kdbx";
    const auto log = folder_ / "keepassxc.log";
    if (!std::filesystem::exists(file)) {
        writeSettings(folder_ / "database.xml", database);
        // The password twice, as keepassxc-cli asks for it again; the key derivation is kept short.
        const pid_t made =
            startProvider(busAddress_, folder_,
                          {"keepassxc-cli", "import", "--quiet", "--set-password", "--decryption-time", "100",
                           (folder_ / "database.xml").string(), file.string()},
                          std::string(password) + "\n" + password + "\n", log);
        if (waitForChild(made) != 0)
            throw std::runtime_error("keepassxc-cli could not make the test database: " + readLog(log));
    }
    writeSettings(folder_ / "keepassxc.ini", std::string(settings) + "UnlockBeforeSearch=" +
                                                 (unlockBeforeSearch ? "true" : "false") + "\n");
    pid_ = startProvider(busAddress_, folder_,
                         {"keepassxc", "--pw-stdin", "--config", (folder_ / "keepassxc.ini").string(),
                          "--localconfig", (folder_ / "keepassxc-local.ini").string(), file.string()},
                         std::string(password) + "\n", log, {{"QT_QPA_PLATFORM", "offscreen"}});
    try {
        waitForCollection(true);
    } catch (...) {
        // A constructor that throws runs no destructor.
        if (pid_ > 0)
            endChild(pid_, quitLimit);
        throw;
    }
}

KeePassXc::~KeePassXc() {
    if (pid_ > 0)
        endChild(pid_, quitLimit);
}

void KeePassXc::waitForCollection(bool unlocked) {
    waitForProvider(pid_, folder_ / "keepassxc.log",
                    std::string("KeePassXC's collection coming ") + (unlocked ? "unlocked" : "locked"), [&] {
                        SecretServiceProbe probe(busAddress_);
                        const std::string collection = probe.defaultCollection();
                        if (collection == "/" || probe.locked(collection) == unlocked)
                            return false;
                        collection_ = collection;
                        return true;
                    });
}

void KeePassXc::callMainWindow(const char* method, GVariant* parameters) {
    g_variant_unref(callOnBus(busAddress_, "org.keepassxc.KeePassXC.MainWindow", "/keepassxc",
                              "org.keepassxc.KeePassXC.MainWindow", method, parameters));
}

void KeePassXc::lockDatabase() {
    callMainWindow("lockAllDatabases", nullptr);
    waitForCollection(false);
}

void KeePassXc::unlockDatabase() {
    const std::string file = (folder_ / "test.kdbx").string();
    callMainWindow("openDatabase", g_variant_new("(ss)", file.c_str(), password));
    waitForCollection(true);
}

std::vector<std::string> KeePassXc::entries() const {
    const auto log = folder_ / "entries.log";
    std::filesystem::remove(log);
    const pid_t listing = startProvider(
        busAddress_, folder_,
        {"keepassxc-cli", "ls", "--quiet", "--recursive", "--flatten", (folder_ / "test.kdbx").string()},
        std::string(password) + "\n", log);
    if (waitForChild(listing) != 0)
        throw std::runtime_error("keepassxc-cli could not list the test database: " + readLog(log));
    std::vector<std::string> found;
    std::istringstream lines(readLog(log));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.back() != '/')
            found.push_back(line);
    return found;
}

} // namespace quorvel::testing
