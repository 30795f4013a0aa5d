/*
 * Starts a dbus-daemon, or the test-services script, as a child whose standard output is a pipe,
 * and reads the bus address from it line by line (and, for the keyring bus, a password after it).
 * The read end of a second pipe goes to forkBoundChild, while the object keeps the write end in
 * input_ and closes it at destruction. Moves hand the descriptors and process id over and leave -1
 * in the source, so only one destructor closes and ends them.
 */
#include "PrivateSessionBus.hpp"

#include "ChildProcess.hpp"
#include "support/TemporaryDirectory.hpp"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace quorvel::testing {

namespace {

// The script itself gives up after 20 seconds with a message of its own.
constexpr auto startupLimit = std::chrono::seconds(30);

const std::filesystem::path& socketFolder() {
    // The sockets of empty buses; removed when the test process ends.
    static const TemporaryDirectory folder;
    return folder.path();
}

} // namespace

PrivateSessionBus PrivateSessionBus::empty() {
    return empty(QUORVEL_TEST_BUS_CONFIG);
}

PrivateSessionBus PrivateSessionBus::empty(const std::string& configFile) {
    static int count = 0;
    // Each call gets a fresh socket name (bus-1, bus-2 and so on) in one folder shared by the
    // whole process.
    const std::string socket = (socketFolder() / ("bus-" + std::to_string(++count))).string();
    PrivateSessionBus bus({"dbus-daemon", "--config-file=" + configFile, "--address=unix:path=" + socket,
                           "--nofork", "--print-address=1"});
    // With --print-address=1 the daemon writes its address as one line on descriptor 1, which is
    // the pipe.
    bus.address_ = bus.readLine();
    return bus;
}

PrivateSessionBus PrivateSessionBus::withKeyring() {
    PrivateSessionBus bus(
        {"bash", QUORVEL_TEST_SERVICES_SCRIPT, "/bin/sh", "-c",
         "printf '%s\\n%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" \"$QUORVEL_TEST_KEYRING_PASSWORD\"; "
         "exec cat >/dev/null"});
    // The inner command prints the address and then the password on lines of their own, so they
    // are read in that order.
    bus.address_ = bus.readLine();
    bus.keyringPassword_ = bus.readLine();
    return bus;
}

PrivateSessionBus::PrivateSessionBus(const std::vector<std::string>& argv) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps these ends out of later exec'd children; the dup2 copy onto standard output
    // does not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_ = forkBoundChild(in[0]);
    // In the child, standard output becomes the pipe; status 127 reports that execvp failed.
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

PrivateSessionBus::PrivateSessionBus(PrivateSessionBus&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)), buffered_(std::move(other.buffered_)),
      address_(std::move(other.address_)), keyringPassword_(std::move(other.keyringPassword_)) {}

PrivateSessionBus::~PrivateSessionBus() {
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
    if (pid_ > 0) {
        // The script ends its daemons when its command sees the closed input; the bus daemon needs the
        // signal.
        endChild(pid_);
    }
}

std::string PrivateSessionBus::readLine() {
    const auto deadline = std::chrono::steady_clock::now() + startupLimit;
    for (;;) {
        // A single read may bring both lines at once; the rest waits in buffered_ for the next
        // call.
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        // The poll timeout is whatever is left of one 30-second deadline, so repeated reads never
        // wait longer than that together; a timeout or a poll error both count as no start.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("the private session bus did not start in time");
        char chunk[256];
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        // Zero is end of file: the child closed its output, as it does when exec fails.
        if (n <= 0)
            throw std::runtime_error("the private session bus ended before it reported its address");
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace quorvel::testing
