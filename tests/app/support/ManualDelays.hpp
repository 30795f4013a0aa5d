#pragma once

#include "app/window/Delays.hpp"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvel::testing {

// Delays whose time moves only when the test says so: the window's delayed work runs inside pass(), in the
// order it falls due, and never on its own. Work whose context is gone is dropped, as Qt's timers drop it.
class ManualDelays final : public Delays {
public:
    void after(std::chrono::milliseconds delay, QObject& context, std::function<void()> work) override;

    // Moves the time on, running the work that falls due on the way, at its own time; work it adds in turn
    // runs too when it falls due within the same span.
    void pass(std::chrono::milliseconds duration);
    // Work still waiting whose context is there.
    int pending() const;

private:
    struct Waiting {
        std::chrono::milliseconds due;
        std::uint64_t order;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    std::chrono::milliseconds now_{0};
    std::uint64_t added_ = 0;
    std::vector<Waiting> waiting_;
};

} // namespace quorvel::testing
