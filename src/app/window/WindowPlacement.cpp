#include "app/window/WindowPlacement.hpp"

#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>

namespace quorvel {

namespace {

// The content's smallest size, where the screen has room for it.
constexpr QSize minimumContentSize(1080, 680);
// Room for the window manager's title bar and borders, which are not known before the window is mapped.
constexpr QSize decorationAllowance(16, 48);

} // namespace

void fitWindowToScreen(QMainWindow& window, bool resizeToFit) {
    const QScreen* shown = window.screen();
    if (shown == nullptr)
        return;
    const QSize room = shown->availableGeometry().size() - decorationAllowance;
    // The menu bar and the status line come on top of the content.
    const QWidget* menu = window.menuWidget();
    const QSize chrome(0, (menu != nullptr ? menu->sizeHint().height() : 0) +
                              window.statusBar()->sizeHint().height());
    window.centralWidget()->setMinimumSize(minimumContentSize.boundedTo(room - chrome));
    if (resizeToFit)
        window.resize(window.size().boundedTo(room));
}

} // namespace quorvel
