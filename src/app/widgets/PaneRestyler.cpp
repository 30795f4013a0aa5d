/*
 * Restyles a pane from the main window's palette events and builds the theme's text-field style
 * sheet. The restyler records the appearance current at construction. It calls its callback only
 * when a palette event on the window brings a different appearance, and then records that
 * appearance.
 */
#include "app/widgets/PaneRestyler.hpp"

#include "app/theme/AppearanceWatcher.hpp"
#include "app/widgets/Style.hpp"

#include <QEvent>
#include <QWidget>

namespace quorvel {

PaneRestyler::PaneRestyler(QWidget& window, std::function<void()> restyle, QWidget* pane)
    : QObject(pane), window_(&window), restyle_(std::move(restyle)),
      styled_(AppearanceWatcher::currentAppearance()) {
    window.installEventFilter(this);
}

bool PaneRestyler::eventFilter(QObject* watched, QEvent* event) {
    const bool paletteChanged =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    if (watched == window_ && paletteChanged) {
        const Appearance now = AppearanceWatcher::currentAppearance();
        if (now != styled_) {
            styled_ = now;
            restyle_();
        }
    }
    // The event is never consumed, so the window still handles its own palette change.
    return QObject::eventFilter(watched, event);
}

QString textFieldSheet(const QString& selector) {
    using style::color;
    using style::css;
    // The accent in %5 serves both the selection fill and the focused border.
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 5px; "
                          "padding: 3px 5px; selection-background-color: %5; }"
                          "%1:focus { border: 1px solid %5; }")
        .arg(selector, css(color(EnvColor::panel)), css(color(EnvColor::ink)),
             css(color(EnvColor::separator)), css(color(EnvColor::accent)));
}

} // namespace quorvel
