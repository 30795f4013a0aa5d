#pragma once

#include "core/storage/Keychain.hpp"
#include "core/support/Mutex.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;

namespace quorvel {

// A keychain's waits on its provider's own dialogs, which a person answers: each told to a watcher, each
// dismissed on request, and all of them, now and later, ended at quit.
class DialogWaits {
public:
    DialogWaits();
    ~DialogWaits();
    DialogWaits(const DialogWaits&) = delete;
    DialogWaits& operator=(const DialogWaits&) = delete;

    // The watcher hears each change of what the waits are, as they begin and end on any thread: a wait
    // that ends on one thread never hides another that lasts.
    void watch(Keychain::DialogWatcher watcher);
    // Dismisses the prompts waited on now, as the person would: their waits end as dismissed. Later ones
    // wait again.
    void dismiss();
    // Ends every wait, now and later, answered or not.
    void quit();

    // The wait on one Secret Service prompt, or with no prompt on a dialog that a call is held open for,
    // for its scope: dismiss() and quit() dismiss the prompt (or cancel the cancellable, without one), and
    // quit() cancels the cancellable in any case.
    class Wait {
    public:
        Wait(DialogWaits& waits, GDBusConnection* connection, std::string service, std::string prompt);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

        GCancellable* cancellable() const { return cancellable_; }

    private:
        DialogWaits& waits_;
        GCancellable* cancellable_;
        unsigned long quitHandler_;
    };

private:
    struct Running {
        GCancellable* cancellable;
        GDBusConnection* connection;
        std::string service;
        std::string prompt;
    };
    // Asks the provider to dismiss each prompt, without waiting for its answer.
    static void dismissAll(const std::vector<Running>& running);

    // What the running waits are.
    Keychain::DialogWait state() QUORVEL_REQUIRES(mutex_);
    // Adds or removes a wait and tells the watcher of the change, in the order of the changes.
    void change(const std::function<void()>& update);

    // Held from a change to its telling, so that no later change is told before an earlier one.
    Mutex telling_;
    Mutex mutex_;
    GCancellable* quit_;
    Keychain::DialogWatcher watcher_ QUORVEL_GUARDED_BY(mutex_);
    std::vector<Running> running_ QUORVEL_GUARDED_BY(mutex_);
    Keychain::DialogWait told_ QUORVEL_GUARDED_BY(telling_) = Keychain::DialogWait::none;
};

} // namespace quorvel
