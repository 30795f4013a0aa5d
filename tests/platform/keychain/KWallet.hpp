#pragma once

#include <filesystem>
#include <gio/gio.h>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quorvel::testing {

// KWallet's daemon of one test's own on a given bus, without a display, with its Secret Service interface
// on. Its wallet in `folder` is made on first use and opened as PAM opens it at login (a key handed over on
// D-Bus, no dialog), so the wallet's collection is there and unlocked. Ended by its process id at the end
// of scope.
class KWallet {
public:
    // Why KWallet cannot run on this machine; nothing when it can.
    static std::optional<std::string> unavailable();

    KWallet(const std::string& busAddress, const std::filesystem::path& folder);
    KWallet(const KWallet&) = delete;
    KWallet& operator=(const KWallet&) = delete;
    ~KWallet();

    const std::string& collection() const { return collection_; }
    // Closes the wallet, as its tray menu or its idle timeout would; it is saved as it closes.
    void closeWallet();
    // Opens the wallet again as PAM does, and waits until the collection is unlocked.
    void openWallet();
    // Kills the daemon where it is, as a crash would.
    void kill();
    // Starts the daemon again after kill() and opens the wallet.
    void restart();

private:
    void start();
    void stop();
    void pamOpen();
    void callDaemon(const char* method, GVariant* parameters);

    std::string busAddress_;
    std::filesystem::path folder_;
    std::string collection_;
    pid_t pid_ = -1;
};

} // namespace quorvel::testing
