/*
 * Starts, watches and ends the child processes that the keychain tests run. startProvider makes
 * HOME and XDG folders below the given folder and forks through forkBoundChild, whose child gets
 * SIGTERM when this process dies. The child sends its output to the log, sets its environment and
 * execs, while the parent writes the child's standard input through a pipe. waitForProvider polls
 * a readiness check and uses childEnded to notice a provider that died. endChild sends SIGTERM and
 * then SIGKILL after the grace period, and the remaining helpers look up PATH and read or write
 * small files.
 */
#include "ChildProcess.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvel::testing {

pid_t forkBoundChild(int input) {
    // The parent's pid is taken before the fork, so the child can tell whether it was orphaned
    // before PR_SET_PDEATHSIG took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended before the signal was armed.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input, STDIN_FILENO);
    }
    return pid;
}

void endChild(pid_t pid, std::chrono::milliseconds grace) {
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!childEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            waitForChild(pid);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool childEnded(pid_t pid) {
    int status = 0;
    pid_t ended = 0;
    // Only EINTR is retried; with WNOHANG, a child that is still running makes waitpid return 0,
    // which reads as not ended.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // ECHILD also counts as ended, so a child that was already reaped, for example by
    // waitForChild, does not keep endChild polling until its grace period runs out.
    return ended == pid || (ended < 0 && errno == ECHILD);
}

int waitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t startProvider(const std::string& busAddress, const std::filesystem::path& folder,
                    const std::vector<std::string>& argv, const std::string& input,
                    const std::filesystem::path& log,
                    const std::vector<std::pair<std::string, std::string>>& environment) {
    for (const char* sub : {"home", "data", "config", "cache", "runtime"})
        std::filesystem::create_directories(folder / sub);
    // The runtime folder is made owner-only (0700), the mode that XDG_RUNTIME_DIR is expected to
    // have.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int in[2];
    // Both pipe ends are close-on-exec, so the exec'd program holds only its dup2'd standard input
    // and sees end of input once the parent closes the write end.
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = forkBoundChild(in[0]);
    if (pid == 0) {
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        // These are set after the defaults above, so a pair that names the same variable overrides
        // them.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    // A single write is made, and a short write counts as failure; input larger than the pipe
    // buffer blocks here until the child reads it.
    const bool written = ::write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::close(in[1]);
    if (!written) {
        endChild(pid);
        throw std::runtime_error("the provider's input could not be handed over");
    }
    return pid;
}

void waitForProvider(pid_t& pid, const std::filesystem::path& log, const std::string& what,
                     const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string failure;
    for (;;) {
        // The child is checked before ready(), so a provider that died is reported with its log
        // rather than as a timeout.
        if (childEnded(pid)) {
            pid = -1;
            throw std::runtime_error(what + ": the provider ended: " + readLog(log));
        }
        try {
            if (ready())
                return;
        } catch (const std::runtime_error& error) {
            // The latest failure of ready() is kept for the timeout message; a later success
            // clears nothing, because the function returns at once.
            failure = error.what();
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(what + ": not in time (" + failure + "): " + readLog(log));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // Because the loop runs while start <= size, an empty entry at the end is tried too. For
    // "/usr/bin:/bin", start 0 gives end 8, which is "/usr/bin"; start 9 gives npos, clamped to
    // 13, which is "/bin"; start 14 ends the loop.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void writeSettings(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << text;
    // flush() returns the stream, whose state also catches an open that failed.
    if (!out.flush())
        throw std::runtime_error("could not write " + path.string());
}

std::string readLog(const std::filesystem::path& path) {
    std::ifstream in(path);
    // A file that is missing or unreadable yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace quorvel::testing
