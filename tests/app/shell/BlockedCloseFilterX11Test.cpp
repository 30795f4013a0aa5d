// The window manager's close request on a real X server, sent as a window manager sends it.
#include "app/shell/BlockedCloseFilter.hpp"
#include "app/support/XvfbServer.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace quorvel {
namespace {

// The window manager's side: a connection of its own that asks a window to close.
class WindowManagerStandIn {
public:
    explicit WindowManagerStandIn(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~WindowManagerStandIn() { xcb_disconnect(connection_); }
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    void askToClose(WId window) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = static_cast<xcb_window_t>(window);
        request.type = atom("WM_PROTOCOLS");
        request.data.data32[0] = atom("WM_DELETE_WINDOW");
        request.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, request.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name) {
        const auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t* connection_;
};

TEST(BlockedCloseFilter, TheCloseOfAWindowBlockedByItsDialogIsHandedOnAndOtherwiseLeftToQt) {
    XvfbServer server;
    server.useForQt();
    // Without a session bus libdbus would start one through the display; this test needs none.
    testing::ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    int argc = 1;
    char name[] = "blocked-close-test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    WindowManagerStandIn manager(server.display());

    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int handedOn = 0;
    BlockedCloseFilter filter(window, [&] { ++handedOn; });
    application.installNativeEventFilter(&filter);

    QDialog prompt(&window);
    prompt.setWindowModality(Qt::WindowModal);
    prompt.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    manager.askToClose(window.winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return handedOn == 1; }, 10000));
    EXPECT_TRUE(window.isVisible());

    // Without the dialog the request is Qt's: the window closes and nothing is handed on.
    prompt.reject();
    manager.askToClose(window.winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
    EXPECT_EQ(handedOn, 1);
    application.removeNativeEventFilter(&filter);
}

} // namespace
} // namespace quorvel
