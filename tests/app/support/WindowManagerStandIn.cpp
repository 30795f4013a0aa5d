/*
 * Holds one xcb connection for its lifetime and sends a window a WM_PROTOCOLS client message
 * carrying WM_DELETE_WINDOW, looking both atoms up by name on each call.
 */
#include "app/support/WindowManagerStandIn.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvel {

WindowManagerStandIn::WindowManagerStandIn(const std::string& display)
    : connection_(xcb_connect(display.c_str(), nullptr)) {}

WindowManagerStandIn::~WindowManagerStandIn() {
    xcb_disconnect(connection_);
}

bool WindowManagerStandIn::connected() const {
    return xcb_connection_has_error(connection_) == 0;
}

void WindowManagerStandIn::askToClose(std::uint32_t window) {
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the payload five 32-bit words: the first names the protocol, the second is
    // the timestamp.
    request.format = 32;
    request.window = window;
    request.type = atom("WM_PROTOCOLS");
    request.data.data32[0] = atom("WM_DELETE_WINDOW");
    request.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask, X delivers the event to the client that created the window.
    xcb_send_event(connection_, 0, request.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&request));
    // A round trip: the server has taken the request before this returns, and a connection closed right
    // after cannot lose it.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_atom_t WindowManagerStandIn::atom(const char* name) {
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
    // A failed lookup gives XCB_ATOM_NONE instead of reading a null reply.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace quorvel
