#include "KeyringDaemon.hpp"

#include "ChildProcess.hpp"
#include "SecretServiceProbe.hpp"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace quorvel::testing {

namespace {

constexpr auto startupLimit = std::chrono::seconds(20);

} // namespace

KeyringDaemon::KeyringDaemon(const std::string& busAddress, const std::filesystem::path& folder,
                             const std::string& password) {
    for (const char* sub : {"home", "data", "config", "cache", "runtime"})
        std::filesystem::create_directories(folder / sub);
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = forkBoundChild(in[0]);
    if (pid_ == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
                 "--components=secrets", nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    const bool written =
        ::write(in[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
    ::close(in[1]);
    if (!written)
        throw std::runtime_error("the keyring's password could not be handed over");

    const auto deadline = std::chrono::steady_clock::now() + startupLimit;
    for (;;) {
        try {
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
