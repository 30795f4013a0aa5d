#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gio/gio.h>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::testing {

// Watches a bus for a client showing a Secret Service prompt (its call of Prompt), so that a test can
// answer the dialog as a person would, only once it is open.
class PromptWatch {
public:
    explicit PromptWatch(const std::string& busAddress);
    PromptWatch(const PromptWatch&) = delete;
    PromptWatch& operator=(const PromptWatch&) = delete;
    ~PromptWatch();

    // The path of the next prompt shown, or nothing when none is shown within `limit`.
    std::optional<std::string> next(std::chrono::seconds limit);

private:
    static GDBusMessage* seen(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data);

    GDBusConnection* connection_ = nullptr;
    std::mutex mutex_;
    std::condition_variable shown_;
    std::deque<std::string> prompts_;
};

// Runs `operation` and, once it shows a prompt on the bus, hands the prompt's path to `answer` on another
// thread. Returns the keychain error the operation ends with ("(no error)" for none) and whether a prompt
// was shown.
std::pair<std::string, bool> answeringPrompt(const std::string& busAddress,
                                             const std::function<void()>& operation,
                                             const std::function<void(const std::string&)>& answer);

} // namespace quorvel::testing
