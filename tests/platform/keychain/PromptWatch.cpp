/*
 * Turns a connection on the given bus into a monitor for the method calls that its match rules
 * select. A filter on that connection records each incoming call's interface, member and path in a
 * queue guarded by a mutex, then wakes any waiter. next() takes calls in arrival order and waits
 * up to a limit. PromptWatch narrows this to Secret Service Prompt calls and gives back their
 * object paths. answeringPrompt answers the prompt on another thread while the operation blocks.
 */
#include "PromptWatch.hpp"

#include "BusCall.hpp"
#include "SecretServiceTest.hpp"

#include <future>
#include <stdexcept>

namespace quorvel::testing {

CallWatch::CallWatch(const std::string& busAddress, const std::vector<std::string>& rules) {
    connection_ = connectToBus(busAddress, "call watch");
    GError* error = nullptr;
    // The filter goes on before BecomeMonitor, so a matched call that arrives just after
    // monitoring starts is still recorded. The filter's data is `this`, so the object must not
    // move while the connection lives.
    g_dbus_connection_add_filter(connection_, filter, this, nullptr);
    std::vector<const gchar*> raw;
    for (const auto& rule : rules)
        raw.push_back(rule.c_str());
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor",
        g_variant_new("(@asu)", g_variant_new_strv(raw.data(), static_cast<gssize>(raw.size())), 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // The destructor never runs for a constructor that throws, so the connection is closed and
    // released here.
    if (reply == nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        throw std::runtime_error("call watch: " + message);
    }
    g_variant_unref(reply);
}

CallWatch::~CallWatch() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

GDBusMessage* CallWatch::filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    // Only incoming method calls are queued; replies, signals and outgoing messages pass through
    // untouched.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    auto& watch = *static_cast<CallWatch*>(data);
    const auto text = [](const gchar* part) { return std::string(part == nullptr ? "" : part); };
    {
        std::lock_guard lock(watch.mutex_);
        watch.calls_.push_back({text(g_dbus_message_get_interface(message)),
                                text(g_dbus_message_get_member(message)),
                                text(g_dbus_message_get_path(message))});
    }
    watch.arrived_.notify_all();
    // A call seen by a monitor is someone else's to answer.
    g_object_unref(message);
    return nullptr;
}

std::optional<CallWatch::Call> CallWatch::next(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once if calls are already queued, and it also covers spurious
    // wakeups.
    if (!arrived_.wait_for(lock, limit, [&] { return !calls_.empty(); }))
        return std::nullopt;
    Call call = std::move(calls_.front());
    calls_.pop_front();
    return call;
}

std::vector<CallWatch::Call> CallWatch::seen() {
    std::lock_guard lock(mutex_);
    // Copies the queue under the lock and leaves it as it was.
    return {calls_.begin(), calls_.end()};
}

PromptWatch::PromptWatch(const std::string& busAddress)
    : calls_(busAddress, {"type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'"}) {}

std::optional<std::string> PromptWatch::next(std::chrono::seconds limit) {
    auto call = calls_.next(limit);
    if (!call)
        return std::nullopt;
    return std::move(call->path);
}

namespace {

// How long a test waits for the code under test to show its prompt.
constexpr auto promptLimit = std::chrono::seconds(30);

} // namespace

std::pair<std::string, bool> answeringPrompt(const std::string& busAddress,
                                             const std::function<void()>& operation,
                                             const std::function<void(const std::string&)>& answer) {
    // The watch is built before the operation starts, so a Prompt call sent early is still seen.
    PromptWatch watch(busAddress);
    auto answered = std::async(std::launch::async, [&] {
        const auto prompt = watch.next(promptLimit);
        if (prompt)
            answer(*prompt);
        return prompt.has_value();
    });
    std::string message = keychainMessage(operation);
    // get() waits for the watcher thread. It returns after answer has run, or after promptLimit
    // passes with no prompt.
    return {message, answered.get()};
}

} // namespace quorvel::testing
