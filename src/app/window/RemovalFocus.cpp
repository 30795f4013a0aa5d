/*
 * Moves the keyboard after a variable's removal in two steps. confirmed() puts it on the table at
 * once, ended() marks the removal as finishing, and the next rendered() call settles it. That last
 * step acts only if the keyboard still sits on the table or on nothing that takes keys. It then
 * prefers the table when it has a current row; otherwise the first control of the bottom slot's
 * shown composer, and failing that the first control of the slot's page.
 */
#include "app/window/RemovalFocus.hpp"

#include "app/widgets/Keyboard.hpp"
#include "app/window/VariableTable.hpp"

#include <QStackedWidget>
#include <QTableView>

namespace quorvel {

RemovalFocus::RemovalFocus(VariableTable& table, QStackedWidget& bottomSlot, QWidget* window)
    : QObject(window), table_(table), bottomSlot_(bottomSlot), window_(*window) {}

bool RemovalFocus::untouched() const {
    const QWidget* focused = window_.focusWidget();
    return focused == table_.view() || !keyboard::takesKeys(focused, window_);
}

void RemovalFocus::confirmed() {
    ending_ = false;
    if (keyboard::takesKeys(table_.view(), window_))
        table_.view()->setFocus(Qt::OtherFocusReason);
}

void RemovalFocus::ended() {
    ending_ = true;
}

void RemovalFocus::rendered() {
    if (!ending_)
        return;
    // Cleared before the checks, so one ended() settles at most one render pass, even when it ends
    // up moving nothing.
    ending_ = false;
    if (!untouched())
        return;
    QTableView* view = table_.view();
    if (view->currentIndex().isValid() && keyboard::takesKeys(view, window_)) {
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* page = bottomSlot_.currentWidget();
    if (page == nullptr)
        return;
    // The add bar's composer shown, its key field or its editor first; else the slot's page itself.
    const auto* composers = page->findChild<QStackedWidget*>(QStringLiteral("addComposers"));
    QWidget* root =
        composers != nullptr && composers->currentWidget() != nullptr ? composers->currentWidget() : page;
    QWidget* control = keyboard::firstControl(*root);
    if (control == nullptr)
        control = keyboard::firstControl(*page);
    if (control != nullptr)
        control->setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
