#include "platform/linux/DialogWaits.hpp"

#include <algorithm>
#include <gio/gio.h>

namespace quorvel {

DialogWaits::DialogWaits() : quit_(g_cancellable_new()) {}

DialogWaits::~DialogWaits() {
    g_object_unref(quit_);
}

void DialogWaits::watch(Keychain::DialogWatcher watcher) {
    const MutexLock lock(mutex_);
    watcher_ = std::move(watcher);
}

void DialogWaits::dismissAll(const std::vector<Running>& running) {
    // No reply is asked for, so nothing stays pending on any connection: the prompt's own Completed signal
    // ends the wait. Cancelling libsecret's wait instead would leave its Dismiss call pending on the
    // session's context, which holds on to the connection.
    for (const auto& wait : running)
        if (wait.prompt.empty())
            // A wait on a dialog that no prompt object stands for ends on our side only.
            g_cancellable_cancel(wait.cancellable);
        else
            g_dbus_connection_call(wait.connection, wait.service.c_str(), wait.prompt.c_str(),
                                   "org.freedesktop.Secret.Prompt", "Dismiss", nullptr, nullptr,
                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void DialogWaits::dismiss() {
    const MutexLock lock(mutex_);
    dismissAll(running_);
}

void DialogWaits::quit() {
    {
        const MutexLock lock(mutex_);
        dismissAll(running_);
    }
    // A provider that does not answer must not hold the quit.
    g_cancellable_cancel(quit_);
}

Keychain::DialogWait DialogWaits::state() {
    if (running_.empty())
        return Keychain::DialogWait::none;
    const bool unclosable = std::any_of(running_.begin(), running_.end(),
                                        [](const Running& wait) { return wait.prompt.empty(); });
    return unclosable ? Keychain::DialogWait::closedInProvider : Keychain::DialogWait::dismissible;
}

void DialogWaits::change(const std::function<void()>& update) {
    const MutexLock ordered(telling_);
    Keychain::DialogWait now = Keychain::DialogWait::none;
    Keychain::DialogWatcher watcher;
    {
        const MutexLock lock(mutex_);
        update();
        now = state();
        watcher = watcher_;
    }
    if (now == told_)
        return;
    told_ = now;
    // Outside mutex_, so that the watcher may dismiss.
    if (watcher)
        watcher(now);
}

DialogWaits::Wait::Wait(DialogWaits& waits, GDBusConnection* connection, std::string service,
                        std::string prompt)
    : waits_(waits), cancellable_(g_cancellable_new()) {
    // Cancelled at once when quit came first.
    quitHandler_ = g_cancellable_connect(waits_.quit_, G_CALLBACK(+[](GCancellable*, gpointer wait) {
                                             g_cancellable_cancel(G_CANCELLABLE(wait));
                                         }),
                                         cancellable_, nullptr);
    waits_.change([&]() QUORVEL_REQUIRES(waits_.mutex_) {
        waits_.running_.push_back({cancellable_, connection, std::move(service), std::move(prompt)});
    });
}

DialogWaits::Wait::~Wait() {
    waits_.change([&]() QUORVEL_REQUIRES(waits_.mutex_) {
        std::erase_if(waits_.running_, [&](const Running& wait) { return wait.cancellable == cancellable_; });
    });
    g_cancellable_disconnect(waits_.quit_, quitHandler_);
    g_object_unref(cancellable_);
}

} // namespace quorvel
