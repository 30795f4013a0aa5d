#include "ChildProcess.hpp"

#include <cerrno>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

pid_t forkBoundChild(int input) {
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

void endChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace quorvel::testing
