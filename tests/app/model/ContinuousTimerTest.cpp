/*
 * Checks a one-shot timer whose deadline counts time spent in suspend. By default it waits on a
 * timer file descriptor on the boot clock. With an injected clock function and interval, it polls
 * that clock instead. Each start replaces any pending deadline, and a stop discards an expiry even
 * if it is already due.
 */
#include "app/model/ContinuousTimer.hpp"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

TEST(ContinuousTimer, RunsOnTheBootClockThroughATimerFd) {
    ContinuousTimer timer;
    ASSERT_TRUE(timer.usesTimerFd());
    QSignalSpy fired(&timer, &ContinuousTimer::timeout);

    timer.start(10s);
    timer.start(20ms); // replaces the pending deadline
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(fired.wait(5000));
    // The timer is one-shot: it is inactive once it has fired, and the wait after that sees no
    // second timeout.
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(50);
    EXPECT_EQ(fired.count(), 1);

    timer.start(20ms);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(100);
    EXPECT_EQ(fired.count(), 1);
}

TEST(ContinuousTimer, AStopAfterTheDeadlineKeepsAQueuedExpiryFromFiring) {
    ContinuousTimer timer;
    QSignalSpy fired(&timer, &ContinuousTimer::timeout);
    timer.start(1ms);
    // Sleeping blocks the event loop, so the expiry is due but not yet handled when stop runs.
    // Stop must discard it.
    usleep(20000); // expired, but the event loop has not seen it yet
    timer.stop();
    QTest::qWait(50);
    EXPECT_EQ(fired.count(), 0);
}

TEST(ContinuousTimer, PollingFiresOnceTheClockReachesTheDeadlineSuspendIncluded) {
    std::chrono::nanoseconds now = 1000s;
    // The injected clock returns now and is polled every millisecond, so the test moves time by
    // hand instead of waiting.
    ContinuousTimer timer([&now] { return now; }, 1ms);
    EXPECT_FALSE(timer.usesTimerFd());
    QSignalSpy fired(&timer, &ContinuousTimer::timeout);

    timer.start(90s);
    now += 89s;
    QTest::qWait(10);
    EXPECT_EQ(fired.count(), 0);
    now += 1s;
    ASSERT_TRUE(fired.wait(1000));

    timer.start(90s);
    // Polling compares the clock against the deadline rather than counting intervals, so a jump
    // far past the deadline still fires exactly once.
    now += 8h; // the machine slept through the deadline
    ASSERT_TRUE(fired.wait(1000));
    QTest::qWait(10);
    EXPECT_EQ(fired.count(), 2);
    EXPECT_FALSE(timer.isActive());
}

} // namespace
} // namespace quorvel
