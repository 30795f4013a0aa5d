#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quorvel::testing {

// A gnome-keyring daemon (secrets only) of one test's own on a given bus, with its keyrings in `folder`
// and its login collection unlocked with `password`. Stopping one and starting another on the same
// folder is a restart: the stored items are there again. Ended by its process id at the end of scope.
class KeyringDaemon {
public:
    KeyringDaemon(const std::string& busAddress, const std::filesystem::path& folder,
                  const std::string& password);
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;
    // Ends the daemon and waits for it.
    ~KeyringDaemon();

    // Stops the daemon where it is (SIGSTOP): it still owns its name and its calls, but answers nothing.
    void suspend();
    void resume();

private:
    pid_t pid_ = -1;
};

} // namespace quorvel::testing
