#pragma once

#include "app/widgets/Style.hpp"

#include <QDialog>

namespace quorvel {

// The frame every sheet shares: window-modal on the main window, a fixed size, opened with open(), and
// never closed by itself. Escape does nothing; a close, the title bar's or a quit's, becomes
// `closeRequested`, which the host treats as the sheet's own way out, and goes through once the host has
// closed the sheet in answer. Buttons never reach accept() or reject().
class SheetDialog : public QDialog {
    Q_OBJECT

public:
    SheetDialog(QWidget* parent, int width, int height);

    // After the buttons exist: none of them is a default button, so Return in a field presses nothing.
    void disarmDefaultButtons();

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // After an appearance change, once `styles()` has been applied again: for colours kept elsewhere.
    virtual void restyle() {}

    // Every colour the sheet sets on its widgets, applied again on every appearance change.
    style::ThemedStyles& styles() { return styles_; }

private:
    style::ThemedStyles styles_;
    bool restyling_ = false;
};

} // namespace quorvel
