/*
 * Opens the main window on a screen smaller than its content, with the edit controls shown so the
 * layout is at its fullest. It checks that the frame and the minimum size hint fit the available
 * geometry. Then, at both the opening size and the minimum size, it reports every layout fault. On
 * narrow screens it expects the root scroll area to scroll sideways.
 */
#include "app/support/LayoutChecks.hpp"
#include "app/support/Screenshots.hpp"
#include "app/window/WindowTestSupport.hpp"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace quorvel::testing {
namespace {

using SmallScreen = WindowFixture;

// Run on a screen of 1600×1000 pixels at twice the scale: 800×500 to the program, less than its content
// needs.
TEST_F(SmallScreen, TheFirstWindowFitsTheScreenAndScrollsWhatDoesNotFit) {
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    window->windowState().composer.showEditControls = true;
    // The state is changed directly, so a render must be scheduled and settled before any geometry
    // is read.
    window->scheduleRender();
    settle();

    const QRect available = window->screen()->availableGeometry();
    SCOPED_TRACE("available " + std::to_string(available.width()) + "x" + std::to_string(available.height()));
    EXPECT_LE(window->frameGeometry().width(), available.width());
    EXPECT_LE(window->frameGeometry().height(), available.height());
    EXPECT_LE(window->minimumSizeHint().width(), available.width());
    EXPECT_LE(window->minimumSizeHint().height(), available.height());

    auto* scroll = find<QScrollArea>("rootScrollArea");
    for (const QSize size : {window->size(), window->minimumSizeHint()}) {
        SCOPED_TRACE("at " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->resize(size);
        settle();
        for (const std::string& fault : layoutFaults(*window))
            ADD_FAILURE() << fault;
        // Only screens under 1080 available pixels wide are held to a visible horizontal scroll
        // bar.
        if (available.width() < 1080) {
            EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        }
    }
    saveScreenshot(*window, "main-window-small-screen");
}

} // namespace
} // namespace quorvel::testing
