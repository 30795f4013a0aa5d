#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gio/gio.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

// Watches a bus, as a monitor, for the method calls that match its rules (D-Bus match rules), from any
// client to any service.
class CallWatch {
public:
    struct Call {
        std::string interface;
        std::string member;
        std::string path;
    };

    CallWatch(const std::string& busAddress, const std::vector<std::string>& rules);
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;
    ~CallWatch();

    // The next call seen, or nothing when none is seen within `limit`.
    std::optional<Call> next(std::chrono::seconds limit);
    // The calls seen and not yet taken by next(), which takes none of them.
    std::vector<Call> seen();

private:
    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data);

    GDBusConnection* connection_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Call> calls_;
};

// Watches a bus for a client showing a Secret Service prompt (its call of Prompt), so that a test can
// answer the dialog as a person would, only once it is open.
class PromptWatch {
public:
    explicit PromptWatch(const std::string& busAddress);

    // The path of the next prompt shown, or nothing when none is shown within `limit`.
    std::optional<std::string> next(std::chrono::seconds limit);

private:
    CallWatch calls_;
};

// Runs `operation` and, once it shows a prompt on the bus, hands the prompt's path to `answer` on another
// thread. Returns the keychain error the operation ends with ("(no error)" for none) and whether a prompt
// was shown.
std::pair<std::string, bool> answeringPrompt(const std::string& busAddress,
                                             const std::function<void()>& operation,
                                             const std::function<void(const std::string&)>& answer);

} // namespace quorvel::testing
