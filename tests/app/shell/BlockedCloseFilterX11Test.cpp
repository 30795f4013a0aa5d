// The window manager's close request on a real X server, sent as a window manager sends it.
#include "app/shell/BlockedCloseFilter.hpp"
#include "app/support/WindowManagerStandIn.hpp"
#include "app/support/XvfbServer.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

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
