#pragma once

#include <QObject>

class QWidget;

namespace quorvel {

// Keeps the text of a control that shows a value out of the X11 primary selection, which any middle click
// pastes and which no clear reaches: a selection made in the control, by mouse or keyboard, stays inside
// it. Qt hands such a selection to the X server as it is made, while the control has the keyboard; the
// guard takes it back in the same call, before the program answers any other client. When the control is
// emptied or hidden, a primary selection the program still owns is given up as well. Copies through the
// clipboard are left alone.
class PrimarySelectionGuard final : public QObject {
    Q_OBJECT

public:
    // Guards `control` (a line edit, a plain-text editor or any other text control) for its lifetime:
    // the guard is its child. Once per control.
    static void protect(QWidget& control);
    explicit PrimarySelectionGuard(QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    bool holdsKeyboard() const;

    QWidget& control_;
};

} // namespace quorvel
