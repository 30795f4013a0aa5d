#pragma once

#include "app/theme/EnvTheme.hpp"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace quorvel {

// Restyles a pane of the main window when the window takes a new appearance. The window re-applies its own
// styles at its palette change; a pane's widgets with style sheets of their own are left out of Qt's palette
// propagation, so the pane listens to the window's event instead of its own and is restyled at the same
// moment. Only a change of appearance restyles: the colours depend on nothing else.
class PaneRestyler : public QObject {
    Q_OBJECT

public:
    // Owned by `pane`; watches `window`.
    PaneRestyler(QWidget& window, std::function<void()> restyle, QWidget* pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* window_;
    std::function<void()> restyle_;
    Appearance styled_;
};

// A rounded-border text field in theme colours for every line edit that `selector` matches: Fusion's own
// outline is drawn darker than the window and vanishes on a dark pane.
QString textFieldSheet(const QString& selector);

} // namespace quorvel
