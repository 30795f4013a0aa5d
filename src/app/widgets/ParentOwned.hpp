#pragma once

#include <QWidget>
#include <memory>
#include <utility>

namespace quorvel {

// A Qt object owned by `parent`, which its constructor takes as the last argument: the parent deletes it.
template <typename T, typename Parent, typename... Args> T* makeOwned(Parent* parent, Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)..., parent).release();
}

// A layout appended to `outer`, which owns it.
template <typename Layout, typename Outer> Layout* addNestedLayout(Outer* outer, int stretch = 0) {
    auto layout = std::make_unique<Layout>();
    Layout* raw = layout.get();
    outer->addLayout(layout.release(), stretch);
    return raw;
}

// Closes the dialog that `dialog` (a raw pointer or a QPointer) points at, clearing it first: hidden at once,
// and deleted once control is back in the event loop, because the dialog may be inside its own signal.
// Never close(), which a sheet turns into its cancel or dismiss signal.
template <typename Pointer> void dismiss(Pointer& dialog) {
    QWidget* closing = dialog;
    if (closing == nullptr)
        return;
    dialog = nullptr;
    closing->hide();
    closing->deleteLater();
}

// Whether `owner` is a parent of `widget` at any depth, across windows: a dialog belongs to the window it
// was opened on. QWidget::isAncestorOf stops at a window's edge.
inline bool belongsTo(const QWidget* widget, const QWidget* owner) {
    for (const QWidget* parent = widget != nullptr ? widget->parentWidget() : nullptr; parent != nullptr;
         parent = parent->parentWidget())
        if (parent == owner)
            return true;
    return false;
}

// Takes a replaced widget out of the window: hidden first, so that an accessibility client hears its whole
// subtree go while it is still whole, then out of its parent, so that no lookup finds it, and deleted once
// control is back in the event loop, never under a call in progress.
inline void retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace quorvel
