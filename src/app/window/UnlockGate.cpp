/*
 * Builds the lock card as one vertical stack (symbol, title, line, unlock button and Cancel
 * button) with a drop shadow, and forwards the two buttons' clicks as the unlockRequested and
 * keychainDialogCancelRequested signals without changing any state itself. restyle sets fonts and
 * a style sheet whose selectors match the object names given here, with colours resolved at call
 * time. render rewrites the button, the line and Cancel's visibility from the unlock state and the
 * kind of keyring wait. The constructor runs restyle before render(false), so the card starts
 * styled, idle and with Cancel hidden.
 */
#include "app/window/UnlockGate.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Style.hpp"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

UnlockGate::UnlockGate(QWidget* parent) : QFrame(parent) {
    setObjectName("unlockGate");
    // Maximum in both directions keeps the card at its size hint instead of stretching across the
    // window behind it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    layout->setSpacing(20);
    layout->setContentsMargins(34, 34, 34, 34);
    layout->setAlignment(Qt::AlignCenter);

    symbol_ = makeOwned<SymbolView>(static_cast<QWidget*>(this), "lock.shield", EnvColor::accent, 52);
    symbol_->setObjectName("unlockGateSymbol");
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);

    auto* texts = addNestedLayout<QVBoxLayout>(layout);
    texts->setSpacing(8);
    title_ = makeOwned<QLabel>(static_cast<QWidget*>(this), tr("Unlock Quorvel"));
    title_->setObjectName("unlockGateTitle");
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    texts->addWidget(title_);
    // This starting text equals render's idle line, so the render(false) at the end of the
    // constructor finds it unchanged and does not set it again.
    line_ = makeOwned<QLabel>(static_cast<QWidget*>(this),
                              tr("Use your device passkey or password to access secure vault items."));
    line_->setObjectName("unlockGateLine");
    line_->setTextFormat(Qt::PlainText);
    line_->setAlignment(Qt::AlignCenter);
    texts->addWidget(line_);

    button_ = makeOwned<QPushButton>(static_cast<QWidget*>(this));
    button_->setObjectName("unlockGateButton");
    button_->setMinimumWidth(220);
    // With autoDefault off, the button does not take the default-button role that Return would
    // press.
    button_->setAutoDefault(false);
    // The gate only reports the click; the button turns to its waiting state only when the owner
    // calls render with isUnlocking true.
    connect(button_, &QPushButton::clicked, this, &UnlockGate::unlockRequested);
    layout->addWidget(button_, 0, Qt::AlignHCenter);

    // Cancel has no visibility of its own until render runs: it shows only while an unlock waits
    // on a keyring dialog.
    cancel_ = makeOwned<QPushButton>(static_cast<QWidget*>(this), tr("Cancel"));
    cancel_->setObjectName("unlockGateCancelButton");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &UnlockGate::keychainDialogCancelRequested);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);

    auto* shadow = makeOwned<QGraphicsDropShadowEffect>(static_cast<QObject*>(this));
    // 0.16 × 255 is 40.8, which the int cast truncates to an alpha of 40.
    shadow->setColor(QColor(0, 0, 0, int(0.16 * 255)));
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 18);
    setGraphicsEffect(shadow);

    restyle();
    render(false);
}

void UnlockGate::restyle() {
    title_->setFont(style::font(style::Font::largeTitle, QFont::Bold));
    line_->setFont(style::font(style::Font::body));
    // The selectors match the object names set in the constructor, so renaming a widget there
    // drops its styling here.
    setStyleSheet(QStringLiteral("#unlockGate { background: %1; border: 1px solid %2; border-radius: 18px; }"
                                 "#unlockGateTitle { color: %3; } #unlockGateLine { color: %4; }"
                                 "#unlockGateButton { background: %5; color: white; border-radius: 6px;"
                                 " padding: 8px 18px; font-weight: 600; }"
                                 "#unlockGateButton:disabled { background: %6; }")
                      .arg(style::css(style::color(EnvColor::panel)),
                           style::css(style::color(EnvColor::separator, 0.65)),
                           style::css(style::color(EnvColor::ink)), style::css(style::color(EnvColor::muted)),
                           style::css(style::color(EnvColor::accent)),
                           style::css(style::color(EnvColor::accent, 0.5))));
    Symbols::apply(*button_, "touchid");
}

void UnlockGate::render(bool isUnlocking, Keychain::DialogWait keychainDialog) {
    // The button's text differs from the title label: "Unlock Secure Vault" when idle, the waiting
    // text while an unlock runs.
    const QString title = isUnlocking ? tr("Waiting for Authentication") : tr("Unlock Secure Vault");
    // Text is set only when it differs, so repeated renders with the same state do not reset it.
    if (button_->text() != title)
        button_->setText(title);
    button_->setEnabled(!isUnlocking);
    // The dialog kind counts only while unlocking: render(false, dismissible) still shows the idle
    // line and hides Cancel.
    const auto waiting = isUnlocking ? keychainDialog : Keychain::DialogWait::none;
    QString line = tr("Use your device passkey or password to access secure vault items.");
    if (waiting == Keychain::DialogWait::dismissible)
        line = tr("Waiting for the keyring's dialog…");
    else if (waiting == Keychain::DialogWait::closedInProvider)
        // Cancel ends only the wait here: the keyring keeps its dialog until it is closed there.
        line = tr("Waiting for the keyring's own dialog. To cancel it, close it in the keyring.");
    if (line_->text() != line)
        line_->setText(line);
    // Cancel is shown for both dismissible and closedInProvider waits; in the second it ends only
    // the wait.
    cancel_->setVisible(waiting != Keychain::DialogWait::none);
}

} // namespace quorvel
