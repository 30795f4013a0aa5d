/*
 * Runs a kwalletd5 daemon for one test on a given bus and drives it through its own D-Bus
 * interface. On the first construction in a folder, it writes the settings, starts the daemon,
 * opens the wallet with pamOpen so that the wallet file is created, stops the daemon, and starts
 * it again, because the Secret Service side lists only wallets that existed at startup. pid_ holds
 * the running daemon's pid, or -1 when none is running. Every wait goes through waitForProvider,
 * which fails early, with the daemon's log, if the daemon exits.
 */
#include "KWallet.hpp"

#include "BusCall.hpp"
#include "ChildProcess.hpp"
#include "SecretServiceProbe.hpp"

#include <chrono>
#include <signal.h>
#include <stdexcept>

namespace quorvel::testing {

namespace {

// The grace period between SIGTERM and SIGKILL when the daemon is ended.
constexpr auto quitLimit = std::chrono::seconds(3);
constexpr const char* wallet = "kdewallet";
constexpr const char* daemonName = "org.kde.kwalletd5";
constexpr const char* daemonPath = "/modules/kwalletd5";
constexpr const char* daemonInterface = "org.kde.KWallet";

// One wallet, the default, that stays open until it is closed; its Secret Service interface on.
constexpr const char* settings = R"([Wallet]
Enabled=true
First Use=false
Default Wallet=kdewallet
Use One Wallet=true
Close When Idle=false
Close on Screensaver=false
Leave Open=true
Prompt on Open=false
[org.freedesktop.secrets]
apiEnabled=true
)";

// What PAM hands over at login is a key derived from the password; a throwaway one serves here.
GVariant* walletKey() {
    // The key is static with fixed bytes, so each run and each reopen hands over the same key, and
    // a wallet made earlier in the folder opens with it.
    static const std::string key(56, '\x2a');
    // The returned variant is floating, and the "@ay" in pamOpen's g_variant_new takes it over.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, key.data(), key.size(), 1);
}

} // namespace

std::optional<std::string> KWallet::unavailable() {
    if (!installed("kwalletd5"))
        return std::string("kwalletd5 is not installed: the KWallet tests need Debian's libkf5wallet-bin and "
                           "libqca-qt5-2-plugins packages, which ./test installs through scripts/common.sh.");
    return std::nullopt;
}

KWallet::KWallet(const std::string& busAddress, const std::filesystem::path& folder)
    : busAddress_(busAddress), folder_(folder) {
    try {
        // An existing wallet file means an earlier construction in this folder already made it, so
        // the make-then-restart pass is skipped.
        if (!std::filesystem::exists(folder_ / "data" / "kwalletd" / "kdewallet.kwl")) {
            writeSettings(folder_ / "config" / "kwalletrc", settings);
            // The first open makes the wallet; the Secret Service interface shows only wallets that were
            // there when the daemon started.
            start();
            pamOpen();
            stop();
        }
        start();
        openWallet();
    } catch (...) {
        // A constructor that throws runs no destructor.
        if (pid_ > 0)
            endChild(pid_, quitLimit);
        throw;
    }
}

KWallet::~KWallet() {
    if (pid_ > 0)
        endChild(pid_, quitLimit);
}

void KWallet::start() {
    pid_ = startProvider(busAddress_, folder_, {"kwalletd5"}, {}, folder_ / "kwalletd.log",
                         {{"QT_QPA_PLATFORM", "offscreen"}});
    // Readiness is any successful answer to isEnabled; callOnBus throws until the daemon owns its
    // bus name, and waitForProvider catches that and retries.
    waitForProvider(pid_, folder_ / "kwalletd.log", "kwalletd5 answering", [&] {
        callDaemon("isEnabled", nullptr);
        return true;
    });
}

void KWallet::stop() {
    endChild(pid_, quitLimit);
    pid_ = -1;
}

void KWallet::kill() {
    ::kill(pid_, SIGKILL);
    // Reaping the killed daemon keeps it from lingering as a zombie before restart() starts a new
    // one.
    waitForChild(pid_);
    pid_ = -1;
}

void KWallet::restart() {
    start();
    openWallet();
}

void KWallet::callDaemon(const char* method, GVariant* parameters) {
    g_variant_unref(callOnBus(busAddress_, daemonName, daemonPath, daemonInterface, method, parameters));
}

void KWallet::pamOpen() {
    callDaemon("pamOpen", g_variant_new("(s@ayi)", wallet, walletKey(), 0));
    // The pamOpen call can return before the wallet is open, so isOpen is polled until it reports
    // true.
    waitForProvider(pid_, folder_ / "kwalletd.log", "kwalletd5 opening its wallet", [&] {
        GVariant* reply = callOnBus(busAddress_, daemonName, daemonPath, daemonInterface, "isOpen",
                                    g_variant_new("(s)", wallet));
        gboolean open = FALSE;
        g_variant_get(reply, "(b)", &open);
        g_variant_unref(reply);
        return open == TRUE;
    });
}

void KWallet::openWallet() {
    pamOpen();
    waitForProvider(pid_, folder_ / "kwalletd.log", "kwalletd5 showing its wallet as a collection", [&] {
        collection_ = SecretServiceProbe(busAddress_).defaultCollection();
        // "/" is what the probe yields while no default collection is listed yet.
        return collection_ != "/";
    });
}

void KWallet::closeWallet() {
    // Waiting relies on collection_ having been set by an earlier openWallet, and it polls until
    // the probe reports that collection as locked.
    callDaemon("closeAllWallets", nullptr);
    waitForProvider(pid_, folder_ / "kwalletd.log", "kwalletd5 closing its wallet",
                    [&] { return SecretServiceProbe(busAddress_).locked(collection_); });
}

} // namespace quorvel::testing
