#pragma once

#include <QObject>

class QStackedWidget;
class QWidget;

namespace quorvel {

class VariableTable;

// Where the keyboard goes once a variable's removal is confirmed. Left on "Remove", the next key would
// remove the next variable; and once the last one is gone the disabled button hands the keyboard on along
// the window's Tab chain, into the sidebar. So the table takes it, on the row being removed, and keeps it on
// the row that takes that one's place when the removal ends; with no row left, the bottom slot takes it
// (the add bar's first field). A person who moved the keyboard elsewhere meanwhile keeps it there.
class RemovalFocus final : public QObject {
    Q_OBJECT

public:
    // `window` is the main window; owned by it.
    RemovalFocus(VariableTable& table, QStackedWidget& bottomSlot, QWidget* window);

    void confirmed();
    // Removed or refused: settled in the next render, once the table shows the selection that follows.
    void ended();
    // After every render pass of the window.
    void rendered();

private:
    // Whether the keyboard is still on the table, or on nothing that takes keys.
    bool untouched() const;

    VariableTable& table_;
    QStackedWidget& bottomSlot_;
    QWidget& window_;
    bool ending_ = false;
};

} // namespace quorvel
