#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace quorvel {

// Keeps the keyboard on a window that can take it. The dialogs opened on the main window (sheets, the
// password prompt, the alert, the confirmations, the file dialogs) are window-modal: the topmost one blocks
// the main window and every dialog opened on it before. The platform does not always know: when a dialog
// closes, X11 hands the focus to the main window even while a sheet blocks it, as a sheet open under a new
// password prompt does, and the offscreen platform leaves it on the closed dialog. Either way no key would
// reach anything, and a password typed then would be lost. So when a dialog of the window
// closes, and when the focus lands on a blocked or hidden window, the topmost open dialog takes the keyboard,
// or the main window when none is open, its own focused control or else its first one.
//
// Only the topmost dialog ever takes the focus back: a dialog opened over the prompt blocks the prompt, and
// a prompt that took the focus from it would pass it back and forth with that dialog.
class ModalFocus final : public QObject {
    Q_OBJECT

public:
    // Owned by `window`, the main window.
    explicit ModalFocus(QWidget* window);
    ~ModalFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFocusWindowChanged(QWindow* focused);
    // Whether `window` is the main window or was opened on it, at any depth.
    bool isOurs(const QWindow* window) const;
    bool isBlocked(const QWindow* window) const;
    // Whether keys sent to `window` reach nothing: one of ours that is hidden, or that a dialog blocks. A
    // hidden dialog keeps the focus on the offscreen platform, and an activation asked for before a dialog
    // closed can still land on it afterwards.
    bool strands(const QWindow* window) const;
    // The topmost dialog of the main window that is on screen, else null.
    QWidget* topmostDialog() const;
    // Once the closing dialog is gone and the platform's own activation has run.
    void queueSettle();
    void settle();

    QWidget& window_;
    bool settleQueued_ = false;
};

} // namespace quorvel
