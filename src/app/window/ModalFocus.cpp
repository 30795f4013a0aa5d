#include "app/window/ModalFocus.hpp"

#include "app/widgets/Keyboard.hpp"
#include "app/widgets/ParentOwned.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quorvel {

ModalFocus::ModalFocus(QWidget* window) : QObject(window), window_(*window) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ModalFocus::onFocusWindowChanged);
    // Every dialog's hide, whoever opened it: a sheet's folder dialog and the prompt have no common owner
    // that could report it.
    qApp->installEventFilter(this);
}

ModalFocus::~ModalFocus() {
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

bool ModalFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    const auto* dialog = static_cast<const QWidget*>(watched);
    if (!dialog->isWindow() || dialog->windowModality() == Qt::NonModal || !belongsTo(dialog, &window_))
        return false;
    // Only a dialog that had the keyboard hands it on; one closed while another program has it does not.
    const QWindow* focused = QGuiApplication::focusWindow();
    if (focused != nullptr && (focused == dialog->windowHandle() || strands(focused)))
        queueSettle();
    return false;
}

void ModalFocus::onFocusWindowChanged(QWindow* focused) {
    if (focused != nullptr && strands(focused))
        queueSettle();
}

bool ModalFocus::isOurs(const QWindow* window) const {
    const QWindow* main = window_.windowHandle();
    for (const QWindow* shown = window; shown != nullptr && main != nullptr;
         shown = shown->parent() != nullptr ? shown->parent() : shown->transientParent())
        if (shown == main)
            return true;
    return false;
}

bool ModalFocus::isBlocked(const QWindow* window) const {
    const QWidget* topmost = topmostDialog();
    const QWindow* blocking = topmost != nullptr ? topmost->windowHandle() : nullptr;
    if (blocking == nullptr || blocking == window ||
        blocking->isAncestorOf(window, QWindow::IncludeTransients))
        return false;
    return isOurs(window);
}

bool ModalFocus::strands(const QWindow* window) const {
    return isOurs(window) && (!window->isVisible() || isBlocked(window));
}

QWidget* ModalFocus::topmostDialog() const {
    QWidget* modal = QApplication::activeModalWidget();
    // A native dialog's stand-in is modal but never on screen: the platform's own dialog has the keyboard.
    if (modal == nullptr || !modal->isVisible() || modal->testAttribute(Qt::WA_DontShowOnScreen) ||
        !belongsTo(modal, &window_))
        return nullptr;
    return modal;
}

void ModalFocus::queueSettle() {
    if (settleQueued_)
        return;
    settleQueued_ = true;
    QTimer::singleShot(0, this, [this] { settle(); });
}

void ModalFocus::settle() {
    settleQueued_ = false;
    QWidget* target = topmostDialog();
    if (target == nullptr)
        target = &window_;
    if (!target->isVisible())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (QGuiApplication::focusWindow() == target->windowHandle() && keyboard::takesKeys(focused, *target))
        return;
    QWidget* control = target->focusWidget();
    if (!keyboard::takesKeys(control, *target))
        control = keyboard::firstControl(*target);
    target->raise();
    target->activateWindow();
    // Taken once the window is active, if it is not yet.
    if (control != nullptr)
        control->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace quorvel
