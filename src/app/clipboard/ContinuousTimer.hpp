#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorvel {

// A single-shot timer on the boot clock (CLOCK_BOOTTIME), which keeps counting while the machine is
// suspended; QTimer's monotonic clock stops then, so a copy made before an hour of suspend would stay for
// another full interval of awake time. Uses a timerfd watched on the event loop; should the kernel refuse
// one, it polls the boot clock instead. Fires on the thread it lives on.
class ContinuousTimer : public QObject {
    Q_OBJECT

public:
    // Time since boot, suspend included.
    using Clock = std::function<std::chrono::nanoseconds()>;
    static std::chrono::nanoseconds bootTime();

    explicit ContinuousTimer(QObject* parent = nullptr);
    // Polls `clock` every `interval`: the fallback, and the seam through which tests let time pass.
    ContinuousTimer(Clock clock, std::chrono::milliseconds interval, QObject* parent = nullptr);
    ~ContinuousTimer() override;

    // Arms the timer `duration` from now, replacing a pending deadline.
    void start(std::chrono::nanoseconds duration);
    void stop();
    bool isActive() const { return armed_; }
    bool usesTimerFd() const { return descriptor_ >= 0; }

signals:
    void timeout();

private:
    void expire();
    void poll();

    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    Clock clock_;
    QTimer pollTimer_;
    // Only when polling: the boot time at which the timer fires.
    std::chrono::nanoseconds deadline_{};
    bool armed_ = false;
};

} // namespace quorvel
