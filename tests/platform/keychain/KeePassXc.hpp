#pragma once

#include <filesystem>
#include <gio/gio.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel::testing {

// KeePassXC of one test's own on a given bus, without a display, with its freedesktop Secret Service
// integration on and no confirmation dialog. Its database in `folder` is made on first use with
// keepassxc-cli and opened at start with its password from standard input; the database's one group is
// the exposed collection. Stopping one and starting another on the same folder is a restart: the stored
// items are there again. Ended by its process id at the end of scope.
class KeePassXc {
public:
    // Why KeePassXC cannot run on this machine; nothing when it can.
    static std::optional<std::string> unavailable();

    // With `unlockBeforeSearch` (KeePassXC's own default), a search while the database is locked shows
    // KeePassXC's unlock dialog and is answered only once that is.
    KeePassXc(const std::string& busAddress, const std::filesystem::path& folder,
              bool unlockBeforeSearch = false);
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
    // The paths of the database's entries, below its group ("Recycle Bin/Title"), as keepassxc-cli lists
    // them from the file: what KeePassXC saved last.
    std::vector<std::string> entries() const;

private:
    void waitForCollection(bool unlocked);
    void callMainWindow(const char* method, GVariant* parameters);

    std::string busAddress_;
    std::filesystem::path folder_;
    std::string collection_;
    pid_t pid_ = -1;
};

} // namespace quorvel::testing
