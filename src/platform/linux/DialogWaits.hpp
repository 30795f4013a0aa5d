#pragma once

#include "core/storage/Keychain.hpp"
#include "core/support/Mutex.hpp"

#include <cstddef>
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

    // The watcher hears true as the first wait begins and false as the last one ends.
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

    // Tells the watcher of a change of the number of waits from `before`, outside the lock.
    void tell(std::size_t before, std::size_t after);

    Mutex mutex_;
    GCancellable* quit_;
    Keychain::DialogWatcher watcher_ QUORVEL_GUARDED_BY(mutex_);
    std::vector<Running> running_ QUORVEL_GUARDED_BY(mutex_);
};

} // namespace quorvel
