#pragma once

#include "core/storage/Keychain.hpp"

#include <QFrame>

class QLabel;
class QPushButton;

namespace quorvel {

class SymbolView;

// The lock card over the blurred window until the first unlock: a symbol, the title, one line and the
// unlock button, which reads "Waiting for Authentication" and is disabled while an unlock runs. While the
// unlock waits on the keyring's own dialog, the line says so and a Cancel button ends the wait, dismissing
// the dialog where the keyring lets it; where it does not, the line says to close it in the keyring.
class UnlockGate : public QFrame {
    Q_OBJECT

public:
    explicit UnlockGate(QWidget* parent = nullptr);

    // Style sheets hold resolved colours: rebuilt on every appearance change.
    void restyle();

    void render(bool isUnlocking, Keychain::DialogWait keychainDialog = Keychain::DialogWait::none);
    QPushButton* button() const { return button_; }

signals:
    void unlockRequested();
    void keychainDialogCancelRequested();

private:
    SymbolView* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* line_ = nullptr;
    QPushButton* button_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quorvel
