/*
 * Catches the window manager's close request for one window while a modal dialog of that window
 * blocks it, and runs a callback in its place. The constructor looks up two atoms over the
 * application's XCB connection; without an X11 connection they stay zero and every event passes
 * on. Each native event is narrowed step by step to a WM_DELETE_WINDOW request aimed at this
 * window while blocked.
 */
#include "app/shell/BlockedCloseFilter.hpp"

#include "app/widgets/ParentOwned.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace quorvel {

namespace {

// With only_if_exists set the server creates no atom; a missing atom or a failed reply gives
// XCB_ATOM_NONE. XCB allocates the reply with malloc, hence free.
std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

} // namespace

BlockedCloseFilter::BlockedCloseFilter(QWidget& window, std::function<void()> onClose)
    : window_(&window), onClose_(std::move(onClose)) {
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    // Only existing atoms: a window manager that closes windows has made them already.
    protocols_ = internAtom(x11->connection(), "WM_PROTOCOLS");
    deleteWindow_ = internAtom(x11->connection(), "WM_DELETE_WINDOW");
}

bool BlockedCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || protocols_ == XCB_ATOM_NONE || deleteWindow_ == XCB_ATOM_NONE)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask drops the high bit the X server sets on events sent by another client, which is how
    // a window manager delivers WM_DELETE_WINDOW.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->format != 32 || request->type != protocols_ || request->data.data32[0] != deleteWindow_)
        return false;
    if (window_.isNull() || request->window != window_->effectiveWinId() || !blocked())
        return false;
    // Returning true consumes the event, so Qt does not see the request.
    onClose_();
    return true;
}

bool BlockedCloseFilter::blocked() const {
    return belongsTo(QApplication::activeModalWidget(), window_.data());
}

} // namespace quorvel
