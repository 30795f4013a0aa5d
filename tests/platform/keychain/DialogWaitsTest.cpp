#include "platform/linux/DialogWaits.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace quorvel;

namespace {

// What the watcher was told, in order.
class Told {
public:
    Keychain::DialogWatcher watcher() {
        return [this](Keychain::DialogWait wait) {
            const std::lock_guard lock(mutex_);
            told_.push_back(wait);
        };
    }
    std::vector<Keychain::DialogWait> all() {
        const std::lock_guard lock(mutex_);
        return told_;
    }

private:
    std::mutex mutex_;
    std::vector<Keychain::DialogWait> told_;
};

} // namespace

// The gate's Cancel stays while any wait lasts: waits that begin and end on several threads at once are
// told in the order of their changes, so the last word is what still runs.
TEST(DialogWaits, WaitsOnSeveralThreadsAreToldInOrderAndTheLastWordIsWhatRuns) {
    DialogWaits waits;
    Told told;
    waits.watch(told.watcher());
    constexpr int rounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i)
                const DialogWaits::Wait wait(waits, nullptr, "org.freedesktop.secrets", {});
        });
    for (auto& thread : threads)
        thread.join();
    auto all = told.all();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), Keychain::DialogWait::none);
    for (std::size_t i = 1; i < all.size(); ++i)
        ASSERT_NE(all[i], all[i - 1]) << "each word is a change, at " << i;

    {
        const DialogWaits::Wait lasting(waits, nullptr, "org.freedesktop.secrets", {});
        std::thread([&] {
            const DialogWaits::Wait brief(waits, nullptr, "org.freedesktop.secrets", {});
        }).join();
        EXPECT_EQ(told.all().back(), Keychain::DialogWait::closedInProvider)
            << "a wait that ended on another thread hides none that lasts";
    }
    EXPECT_EQ(told.all().back(), Keychain::DialogWait::none);
}

// A wait on a prompt is one that Cancel dismisses; with one on a dialog that no call closes, the gate says
// that the dialog must be closed in the keyring.
TEST(DialogWaits, AWaitWithoutAPromptIsOneThatOnlyTheProviderCloses) {
    DialogWaits waits;
    Told told;
    waits.watch(told.watcher());
    std::optional<DialogWaits::Wait> prompt;
    prompt.emplace(waits, nullptr, "org.freedesktop.secrets", "/org/freedesktop/secrets/prompt/p1");
    {
        const DialogWaits::Wait held(waits, nullptr, "org.freedesktop.secrets", {});
        prompt.reset();
    }
    EXPECT_EQ(told.all(), (std::vector{Keychain::DialogWait::dismissible,
                                       Keychain::DialogWait::closedInProvider, Keychain::DialogWait::none}));
}
