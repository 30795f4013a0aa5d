#include "app/clipboard/ContinuousTimer.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until a timer of the same kind, armed now for `later`, has fired: an expiry due
// before that has been delivered by then, so a count taken afterwards is final.
void runPastATimerFdAt(std::chrono::milliseconds later) {
    ContinuousTimer marker;
    QSignalSpy fired(&marker, &ContinuousTimer::timeout);
    marker.start(later);
    ASSERT_TRUE(fired.wait(10000));
}

// Blocks until a boot-clock deadline `duration` from now has passed in the kernel, without running the
// event loop: a timerfd armed before this call has expired by then.
void blockPast(std::chrono::milliseconds duration) {
    const int descriptor = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    itimerspec setting{};
    setting.it_value.tv_nsec = long(std::chrono::nanoseconds(duration).count());
    timerfd_settime(descriptor, 0, &setting, nullptr);
    pollfd expired{descriptor, POLLIN, 0};
    EXPECT_EQ(::poll(&expired, 1, 10000), 1);
    ::close(descriptor);
}

TEST(ContinuousTimer, RunsOnTheBootClockThroughATimerFd) {
    ContinuousTimer timer;
    ASSERT_TRUE(timer.usesTimerFd());
    QSignalSpy fired(&timer, &ContinuousTimer::timeout);

    timer.start(10s);
    timer.start(20ms); // replaces the pending deadline
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_FALSE(timer.isActive());
    runPastATimerFdAt(50ms);
    EXPECT_EQ(fired.count(), 1);

    timer.start(20ms);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    runPastATimerFdAt(100ms);
    EXPECT_EQ(fired.count(), 1);
}

TEST(ContinuousTimer, AStopAfterTheDeadlineKeepsAQueuedExpiryFromFiring) {
    ContinuousTimer timer;
    QSignalSpy fired(&timer, &ContinuousTimer::timeout);
    timer.start(1ms);
    blockPast(2ms); // expired, but the event loop has not seen it yet
    timer.stop();
    runPastATimerFdAt(10ms);
    EXPECT_EQ(fired.count(), 0);
}

TEST(ContinuousTimer, PollingFiresOnceTheClockReachesTheDeadlineSuspendIncluded) {
    std::chrono::nanoseconds now = 1000s;
    int reads = 0;
    ContinuousTimer timer(
        [&] {
            ++reads;
            return now;
        },
        1ms);
    EXPECT_FALSE(timer.usesTimerFd());
    QSignalSpy fired(&timer, &ContinuousTimer::timeout);

    timer.start(90s);
    now += 89s;
    const int seen = reads;
    // Two polls after the move: the timer has seen the new time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads >= seen + 2; }, 10000));
    EXPECT_EQ(fired.count(), 0);
    now += 1s;
    ASSERT_TRUE(fired.wait(10000));

    timer.start(90s);
    now += 8h; // the machine slept through the deadline
    ASSERT_TRUE(fired.wait(10000));
    // A poll still due would run before a later timer of the same loop.
    bool later = false;
    QTimer::singleShot(10ms, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 10000));
    EXPECT_EQ(fired.count(), 2);
    EXPECT_FALSE(timer.isActive());
}

} // namespace
} // namespace quorvel
