#pragma once

#include "app/window/WindowContext.hpp"

#include <functional>

class QWidget;

namespace quorvel {

class Delays;
struct EnvVariable;

// What a pane of the workspace (a composer, an inspector) reaches of the window beyond WindowContext: a hook
// run after every render pass, the selected variable, the editor's refill, the window's delays and the
// window's widget. The main window implements it; a pane holds its own slices of the window's state beside.
class PaneContext : public WindowContext {
public:
    // Runs at the end of every render pass, in the order added.
    virtual void addRenderHook(std::function<void()> hook) = 0;
    // The first variable of the selected vault with the selected id; null when there is none.
    virtual const EnvVariable* selectedVariable() const = 0;
    // Fills the edit fields from the selected variable.
    virtual void syncEditor() = 0;
    virtual Delays& delays() const = 0;
    // The window itself: its palette events restyle a pane, and its life bounds the work a pane queues.
    virtual QWidget& windowWidget() = 0;

protected:
    PaneContext() = default;
    ~PaneContext() = default;
    PaneContext(const PaneContext&) = default;
    PaneContext& operator=(const PaneContext&) = default;
};

} // namespace quorvel
