#pragma once

#include <filesystem>
#include <gio/gio.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel::testing {

// What a test KeePassXC is started with; without it, the harness asks nothing of a person.
struct KeePassXcSettings {
    // KeePassXC's own default: a search while the database is locked shows KeePassXC's unlock dialog and
    // is answered only once that is.
    bool unlockBeforeSearch = false;
    // KeePassXC's own default: a client it has not allowed sees the items as locked, and unlocking one
    // shows KeePassXC's access dialog.
    bool confirmAccess = false;
};

// KeePassXC of one test's own on a given bus, without a display, with its freedesktop Secret Service
// integration on. Its database in `folder` is made on first use with keepassxc-cli and opened at start with
// its password from standard input; the database's one group is the exposed collection. Stopping one and
// starting another on the same folder is a restart: the stored items are there again. Ended by its process
// id at the end of scope.
class KeePassXc {
public:
    using Settings = KeePassXcSettings;

    // Why KeePassXC cannot run on this machine; nothing when it can.
    static std::optional<std::string> unavailable();

    KeePassXc(const std::string& busAddress, const std::filesystem::path& folder, Settings settings = {});
    KeePassXc(const KeePassXc&) = delete;
    KeePassXc& operator=(const KeePassXc&) = delete;
    ~KeePassXc();

    // The object path of the database's collection.
    const std::string& collection() const { return collection_; }
    // Through KeePassXC's own D-Bus interface, as its lock button or a screen lock would.
    void lockDatabase();
    // Opens the locked database with its password, as a person typing it in KeePassXC's window would, and
    // waits until the collection is unlocked.
    void unlockDatabase();
    // Ends KeePassXC, which saved every change as it was made; start() starts it again on the same database.
    void quit();
    void start();
    // The paths of the database's entries, below its group ("Recycle Bin/Title"), as keepassxc-cli lists
    // them from the file: what KeePassXC saved last.
    std::vector<std::string> entries() const;
    // One attribute of an entry ("Password"), as keepassxc-cli shows it from the file.
    std::string attribute(const std::string& entry, const std::string& name) const;
    // Every entry's text fields (title, user name, password, URL, notes), as keepassxc-cli exports them
    // from the file in CSV.
    std::string textFields() const;
    // Sets the entry's password field in the file, as KeePassXC's entry editor does when a person presses
    // OK; only while KeePassXC is not running (quit()), which would not see the change.
    void editPassword(const std::string& entry, const std::string& password) const;

private:
    void waitForCollection(bool unlocked);
    // Runs keepassxc-cli on the database with its password and `input` after it; its output.
    std::string cli(std::vector<std::string> arguments, const std::string& input = {}) const;
    void callMainWindow(const char* method, GVariant* parameters);

    std::string busAddress_;
    std::filesystem::path folder_;
    Settings settings_;
    std::string collection_;
    pid_t pid_ = -1;
};

} // namespace quorvel::testing
