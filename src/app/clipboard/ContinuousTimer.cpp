/*
 * A one-shot timer on CLOCK_BOOTTIME, so time spent suspended counts toward the wait. With a
 * timerfd, the kernel makes the descriptor readable at expiry, and a socket notifier reads the
 * expiration count and calls expire(). If no descriptor could be made, or with an injected clock,
 * a QTimer polls the clock and compares it with a stored deadline. armed_ is shared by both paths:
 * start() sets it, stop() and expire() clear it, and expire() emits timeout only while it is set,
 * so each start gives at most one timeout.
 */
#include "app/clipboard/ContinuousTimer.hpp"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quorvel {

namespace {

// In the fallback an expiry can be noticed up to one second late.
constexpr std::chrono::milliseconds fallbackPollInterval{1000};

itimerspec oneShot(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    // A zero value would disarm the timer; the shortest wait is one nanosecond.
    duration = std::max(duration, nanoseconds(1));
    itimerspec setting{};
    // Example: 1.5 s splits into 1 in tv_sec and 500000000 in tv_nsec.
    setting.it_value.tv_sec = static_cast<time_t>(duration_cast<seconds>(duration).count());
    setting.it_value.tv_nsec = static_cast<long>((duration % seconds(1)).count());
    return setting;
}

} // namespace

std::chrono::nanoseconds ContinuousTimer::bootTime() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

ContinuousTimer::ContinuousTimer(QObject* parent) : QObject(parent) {
    // Not CLOCK_BOOTTIME_ALARM: a clipboard clear is no reason to wake the machine.
    descriptor_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // timerfd_create failed: the boot clock is polled instead.
    if (descriptor_ < 0) {
        clock_ = bootTime;
        pollTimer_.setInterval(fallbackPollInterval);
        connect(&pollTimer_, &QTimer::timeout, this, &ContinuousTimer::poll);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        // Only a full eight-byte read counts as an expiry; on the nonblocking descriptor a wakeup
        // with nothing to read fails and is ignored.
        if (::read(descriptor_, &expirations, sizeof expirations) == sizeof expirations)
            expire();
    });
}

// This constructor opens no descriptor; it always polls the given clock at the given interval.
ContinuousTimer::ContinuousTimer(Clock clock, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {
    pollTimer_.setInterval(interval);
    connect(&pollTimer_, &QTimer::timeout, this, &ContinuousTimer::poll);
}

ContinuousTimer::~ContinuousTimer() {
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void ContinuousTimer::start(std::chrono::nanoseconds duration) {
    if (usesTimerFd()) {
        const itimerspec setting = oneShot(duration);
        // Flags 0 make the time relative to now; setting it again replaces any earlier expiry.
        timerfd_settime(descriptor_, 0, &setting, nullptr);
        armed_ = true;
        return;
    }
    deadline_ = clock_() + duration;
    armed_ = true;
    pollTimer_.start();
}

void ContinuousTimer::stop() {
    armed_ = false;
    if (usesTimerFd()) {
        const itimerspec disarm{};
        timerfd_settime(descriptor_, 0, &disarm, nullptr);
        // An expiry that was already queued must not fire after the stop.
        std::uint64_t expirations = 0;
        // Reads until the nonblocking descriptor has nothing left.
        while (::read(descriptor_, &expirations, sizeof expirations) == sizeof expirations) {
        }
        return;
    }
    pollTimer_.stop();
}

void ContinuousTimer::poll() {
    // The comparison uses >=, so reaching the deadline exactly also fires.
    if (armed_ && clock_() >= deadline_)
        expire();
}

void ContinuousTimer::expire() {
    if (!armed_)
        return;
    // armed_ is cleared and the poll stopped before the emit, so a handler that calls start()
    // again leaves the new timer running.
    armed_ = false;
    pollTimer_.stop();
    emit timeout();
}

} // namespace quorvel
