#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace quorvel {

// The window's short delayed work, behind one seam whose time tests move by hand: the reset of a copied
// marker, the pause after the welcome tutorial, the retry of the launch unlock. Work runs on the GUI thread.
class Delays {
public:
    virtual ~Delays() = default;
    // Runs `work` once `delay` has passed; nothing runs when `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject& context, std::function<void()> work) = 0;

    // Qt's precise single-shot timers.
    static std::shared_ptr<Delays> timers();
};

} // namespace quorvel
