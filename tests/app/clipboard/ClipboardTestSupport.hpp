#pragma once

#include "app/clipboard/Clipboard.hpp"
#include "app/clipboard/ContinuousTimer.hpp"

#include <QGuiApplication>
#include <QTest>
#include <chrono>
#include <memory>

namespace quorvel {

// A clipboard whose clearing timer runs on a boot clock the test moves by hand: time passes, suspend
// included, only when the test says so.
class ClipboardWithTestClock {
public:
    using Clock = std::chrono::nanoseconds;

    ClipboardWithTestClock()
        : clipboard(*QGuiApplication::clipboard(), std::make_unique<ContinuousTimer>(
                                                       [this] {
                                                           ++reads;
                                                           return now;
                                                       },
                                                       std::chrono::milliseconds(1))) {}

    // Moves the clock, then runs the event loop until the timer has read the new time twice (so a due clear
    // has run) or nothing is pending any more.
    void pass(std::chrono::seconds duration) {
        now += duration;
        const int seen = reads;
        (void)QTest::qWaitFor([&] { return !clipboard.hasPendingClear() || reads >= seen + 2; }, 10000);
    }

    Clock now{std::chrono::hours(5)};
    int reads = 0;
    Clipboard clipboard;
};

} // namespace quorvel
