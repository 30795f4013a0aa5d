#include "app/support/XvfbServer.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvel {

namespace {

// Xvfb writes its display number within a second or two; a machine under load gets more.
constexpr int startBoundMilliseconds = 20000;
constexpr int stopBoundMilliseconds = 5000;

bool waitForExit(pid_t pid, int boundMilliseconds) {
    for (int waited = 0; waited < boundMilliseconds; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        usleep(10000);
    }
    return false;
}

} // namespace

XvfbServer::XvfbServer() {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        throw std::runtime_error("Could not make a pipe for Xvfb");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The display number comes back on the child's fd 3, which dup2 leaves open across exec.
    posix_spawn_file_actions_adddup2(&actions, channel[1], 3);
    // -noreset: by default the server resets when its last client leaves, and drops a client that
    // connects meanwhile, which ends a Qt application at its start.
    std::vector<std::string> arguments{"Xvfb",     "-displayfd", "3", "-nolisten",  "tcp",
                                       "-noreset", "-screen",    "0", "1280x800x24"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        pid_ = -1;
        throw std::runtime_error(std::string("Could not start Xvfb: ") + std::strerror(spawned));
    }

    std::string number;
    pollfd readable{channel[0], POLLIN, 0};
    for (int waited = 0; waited < startBoundMilliseconds && (number.empty() || number.back() != '\n');
         waited += 100) {
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t count = read(channel[0], buffer, sizeof buffer);
        if (count <= 0)
            break; // Xvfb closed the pipe: it failed
        number.append(buffer, std::size_t(count));
    }
    close(channel[0]);
    if (number.empty() || number.back() != '\n') {
        stop();
        throw std::runtime_error("Xvfb gave no display number");
    }
    number.pop_back();
    display_ = ":" + number;
}

void XvfbServer::useForQt() const {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
}

XvfbServer::~XvfbServer() {
    stop();
}

void XvfbServer::stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    if (!waitForExit(pid_, stopBoundMilliseconds)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

} // namespace quorvel
