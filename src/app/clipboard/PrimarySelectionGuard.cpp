#include "app/clipboard/PrimarySelectionGuard.hpp"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QWidget>
#include <memory>

namespace quorvel {

namespace {

void giveUpOwnedSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

} // namespace

void PrimarySelectionGuard::protect(QWidget& control) {
    if (control.findChild<PrimarySelectionGuard*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        std::make_unique<PrimarySelectionGuard>(control).release(); // the control owns it
}

PrimarySelectionGuard::PrimarySelectionGuard(QWidget& control) : QObject(&control), control_(control) {
    // Qt emits this inside the call that set the selection, so the clear lands before the event loop runs
    // again and before any other client's request for the contents is answered.
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this,
            &PrimarySelectionGuard::selectionChanged, Qt::DirectConnection);
    control_.installEventFilter(this);
    // The window empties its fields with their signals blocked; an editor's document still reports it.
    if (auto* editor = qobject_cast<QPlainTextEdit*>(&control_))
        connect(editor->document(), &QTextDocument::contentsChanged, this, [editor] {
            if (editor->document()->isEmpty())
                giveUpOwnedSelection();
        });
    else if (auto* field = qobject_cast<QLineEdit*>(&control_))
        connect(field, &QLineEdit::textChanged, this, [](const QString& text) {
            if (text.isEmpty())
                giveUpOwnedSelection();
        });
}

bool PrimarySelectionGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &control_ && event->type() == QEvent::Hide)
        giveUpOwnedSelection();
    return QObject::eventFilter(watched, event);
}

bool PrimarySelectionGuard::holdsKeyboard() const {
    // The window's focus widget, not the application's: a click into a window not yet active selects
    // before the window manager activates it.
    const QWidget* focused = control_.window()->focusWidget();
    return focused != nullptr && (focused == &control_ || control_.isAncestorOf(focused));
}

void PrimarySelectionGuard::selectionChanged() {
    // Only the control with the keyboard selects: another control's selection, a key or a path, stays.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsSelection() && holdsKeyboard())
        clipboard->clear(QClipboard::Selection);
}

} // namespace quorvel
