#include "app/window/Delays.hpp"

#include <QTimer>

namespace quorvel {

namespace {

class TimerDelays final : public Delays {
public:
    void after(std::chrono::milliseconds delay, QObject& context, std::function<void()> work) override {
        // Precise: a coarse timer may fire up to a twentieth of its interval early or late.
        QTimer::singleShot(delay, Qt::PreciseTimer, &context, std::move(work));
    }
};

} // namespace

std::shared_ptr<Delays> Delays::timers() {
    return std::make_shared<TimerDelays>();
}

} // namespace quorvel
