#pragma once

#include "app/widgets/Style.hpp"

#include <QDialog>

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace quorvel {

// The frame every sheet shares: window-modal on the main window, a fixed size, opened with open(), and
// never closed by itself. Escape does nothing; a close, the title bar's or a quit's, becomes
// `closeRequested`, which the host treats as the sheet's own way out, and goes through once the host has
// closed the sheet in answer. Buttons never reach accept() or reject().
class SheetDialog : public QDialog {
    Q_OBJECT

public:
    // `width` × `height` is the sheet's own size, made smaller where the screen has less room (a small
    // screen, or one scaled to 200 %), never below what the buttons need: the content then scrolls, and
    // the footer with the buttons stays below it, always shown.
    SheetDialog(QWidget* parent, int width, int height);

    // Fitted to the screen first, so that the dialog places itself on it at the size it will have.
    void setVisible(bool visible) override;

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

    // The sheet's content goes into this widget, inside the scroll area.
    QWidget* content() const { return content_; }
    // The row of the sheet's buttons under the scroll area, with the margins around it.
    QHBoxLayout* addFooter(const QMargins& margins);

private:
    void fitToScreen();

    style::ThemedStyles styles_;
    QSize designed_;
    QBoxLayout* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    bool restyling_ = false;
};

} // namespace quorvel
