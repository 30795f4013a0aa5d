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
// or an exit; the integration asks nothing before it deletes an item, nor, unless the test asks for
// KeePassXC's default, before it hands one out; a search answers at once instead of waiting for an unlock
// dialog (unless the test asks for it); nothing locks by itself.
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

KeePassXc::KeePassXc(const std::string& busAddress, const std::filesystem::path& folder, Settings settings)
    : busAddress_(busAddress), folder_(folder), settings_(settings) {
    std::filesystem::create_directories(folder_);
    const auto file = folder_ / "test.kdbx";
    if (!std::filesystem::exists(file)) {
        writeSettings(folder_ / "database.xml", database);
        const auto log = folder_ / "keepassxc.log";
        // The password twice, as keepassxc-cli asks for it again; the key derivation is kept short.
        const pid_t made =
            startProvider(busAddress_, folder_,
                          {"keepassxc-cli", "import", "--quiet", "--set-password", "--decryption-time", "100",
                           (folder_ / "database.xml").string(), file.string()},
                          std::string(password) + "\n" + password + "\n", log);
        if (waitForChild(made) != 0)
            throw std::runtime_error("keepassxc-cli could not make the test database: " + readLog(log));
    }
    start();
}

void KeePassXc::start() {
    const auto file = folder_ / "test.kdbx";
    writeSettings(folder_ / "keepassxc.ini",
                  std::string(settings) +
                      "UnlockBeforeSearch=" + (settings_.unlockBeforeSearch ? "true" : "false") +
                      "\nConfirmAccessItem=" + (settings_.confirmAccess ? "true" : "false") + "\n");
    pid_ = startProvider(busAddress_, folder_,
                         {"keepassxc", "--pw-stdin", "--config", (folder_ / "keepassxc.ini").string(),
                          "--localconfig", (folder_ / "keepassxc-local.ini").string(), file.string()},
                         std::string(password) + "\n", folder_ / "keepassxc.log",
                         {{"QT_QPA_PLATFORM", "offscreen"}});
    try {
        waitForCollection(true);
    } catch (...) {
        // A constructor that throws runs no destructor.
        quit();
        throw;
    }
}

void KeePassXc::quit() {
    if (pid_ > 0)
        endChild(pid_, quitLimit);
    pid_ = -1;
}

KeePassXc::~KeePassXc() {
    quit();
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

std::string KeePassXc::cli(std::vector<std::string> arguments, const std::string& input) const {
    const auto log = folder_ / "cli.log";
    std::filesystem::remove(log);
    arguments.insert(arguments.begin(), "keepassxc-cli");
    arguments.insert(arguments.begin() + 2, {"--quiet", (folder_ / "test.kdbx").string()});
    const pid_t running =
        startProvider(busAddress_, folder_, arguments, std::string(password) + "\n" + input, log);
    if (waitForChild(running) != 0)
        throw std::runtime_error("keepassxc-cli " + arguments.at(1) + " failed: " + readLog(log));
    return readLog(log);
}

std::vector<std::string> KeePassXc::entries() const {
    std::vector<std::string> found;
    std::istringstream lines(cli({"ls", "--recursive", "--flatten"}));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.back() != '/')
            found.push_back(line);
    return found;
}

std::string KeePassXc::attribute(const std::string& entry, const std::string& name) const {
    std::string shown = cli({"show", "--show-protected", "--attributes", name, "--", entry});
    // keepassxc-cli ends the value with a line break of its own.
    if (!shown.empty() && shown.back() == '\n')
        shown.pop_back();
    return shown;
}

std::string KeePassXc::textFields() const {
    return cli({"export", "--format", "csv"});
}

void KeePassXc::editPassword(const std::string& entry, const std::string& newPassword) const {
    if (pid_ > 0)
        throw std::logic_error("KeePassXC is running: it would not see the edit");
    cli({"edit", "--password-prompt", "--", entry}, newPassword + "\n");
}

} // namespace quorvel::testing
