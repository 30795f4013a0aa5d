#pragma once

#include <cstdint>
#include <string>
#include <xcb/xcb.h>

namespace quorvel {

// The window manager's side of a close: a connection of its own to the X server that asks a window to
// close, with the WM_DELETE_WINDOW message a window manager sends for its close button.
class WindowManagerStandIn {
public:
    explicit WindowManagerStandIn(const std::string& display);
    ~WindowManagerStandIn();
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    // False when the display cannot be reached.
    bool connected() const;
    void askToClose(std::uint32_t window);

private:
    xcb_atom_t atom(const char* name);

    xcb_connection_t* connection_;
};

} // namespace quorvel
