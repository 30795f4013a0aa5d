#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel::testing {

// A session bus of one test's own, ended by its process id at the end of scope (and, should the test
// die first, when its pipe closes).
class PrivateSessionBus {
public:
    // A bus on which nothing answers: nothing runs on it and nothing is started on demand.
    static PrivateSessionBus empty();
    // The same, with a configuration file of the test's own.
    static PrivateSessionBus empty(const std::string& configFile);
    // A bus with an unlocked gnome-keyring of its own, through scripts/with-test-services.sh.
    static PrivateSessionBus withKeyring();

    PrivateSessionBus(PrivateSessionBus&& other) noexcept;
    PrivateSessionBus& operator=(PrivateSessionBus&&) = delete;
    ~PrivateSessionBus();

    const std::string& address() const { return address_; }
    // The throwaway password of the keyring's login collection; empty for an empty bus.
    const std::string& keyringPassword() const { return keyringPassword_; }

private:
    explicit PrivateSessionBus(const std::vector<std::string>& argv);
    std::string readLine();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    std::string address_;
    std::string keyringPassword_;
};

} // namespace quorvel::testing
