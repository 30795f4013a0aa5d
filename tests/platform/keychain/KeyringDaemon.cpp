/*
 * Starts a gnome-keyring daemon of the test's own with only its secrets component. It then builds
 * a probe on the bus every 50 ms until one succeeds, and throws once 20 seconds pass. Suspend and
 * resume signal the stored process id with SIGSTOP and SIGCONT, and the destructor ends that
 * process through endChild.
 */
#include "KeyringDaemon.hpp"

#include "ChildProcess.hpp"
#include "SecretServiceProbe.hpp"

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <stdexcept>
#include <thread>

namespace quorvel::testing {

namespace {

constexpr auto startupLimit = std::chrono::seconds(20);

} // namespace

KeyringDaemon::KeyringDaemon(const std::string& busAddress, const std::filesystem::path& folder,
                             const std::string& password) {
    pid_ = startProvider(busAddress, folder,
                         {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         password, "/dev/null");
    const auto deadline = std::chrono::steady_clock::now() + startupLimit;
    for (;;) {
        try {
            // Building the probe throws std::runtime_error while nothing answers yet; any other
            // exception leaves the constructor at once.
            SecretServiceProbe probe(busAddress);
            return;
        } catch (const std::runtime_error&) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("gnome-keyring did not answer on the test's bus in time");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

void KeyringDaemon::suspend() {
    ::kill(pid_, SIGSTOP);
}

void KeyringDaemon::resume() {
    ::kill(pid_, SIGCONT);
}

KeyringDaemon::~KeyringDaemon() {
    if (pid_ <= 0)
        return;
    endChild(pid_);
}

} // namespace quorvel::testing
