#include "PromptWatch.hpp"

#include "BusCall.hpp"
#include "SecretServiceTest.hpp"

#include <future>
#include <stdexcept>

namespace quorvel::testing {

PromptWatch::PromptWatch(const std::string& busAddress) {
    connection_ = connectToBus(busAddress, "prompt watch");
    GError* error = nullptr;
    g_dbus_connection_add_filter(connection_, seen, this, nullptr);
    const gchar* rules[] = {"type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'"};
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", g_variant_new("(@asu)", g_variant_new_strv(rules, 1), 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        throw std::runtime_error("prompt watch: " + message);
    }
    g_variant_unref(reply);
}

PromptWatch::~PromptWatch() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

GDBusMessage* PromptWatch::seen(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    if (g_strcmp0(g_dbus_message_get_member(message), "Prompt") == 0) {
        auto& watch = *static_cast<PromptWatch*>(data);
        {
            std::lock_guard lock(watch.mutex_);
            watch.prompts_.emplace_back(g_dbus_message_get_path(message));
        }
        watch.shown_.notify_all();
    }
    // A call seen by a monitor is someone else's to answer.
    g_object_unref(message);
    return nullptr;
}

std::optional<std::string> PromptWatch::next(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!shown_.wait_for(lock, limit, [&] { return !prompts_.empty(); }))
        return std::nullopt;
    std::string prompt = std::move(prompts_.front());
    prompts_.pop_front();
    return prompt;
}

namespace {

// How long a test waits for the code under test to show its prompt.
constexpr auto promptLimit = std::chrono::seconds(30);

} // namespace

std::pair<std::string, bool> answeringPrompt(const std::string& busAddress,
                                             const std::function<void()>& operation,
                                             const std::function<void(const std::string&)>& answer) {
    PromptWatch watch(busAddress);
    auto answered = std::async(std::launch::async, [&] {
        const auto prompt = watch.next(promptLimit);
        if (prompt)
            answer(*prompt);
        return prompt.has_value();
    });
    std::string message = keychainMessage(operation);
    return {message, answered.get()};
}

} // namespace quorvel::testing
