#include "app/window/UnlockGate.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/widgets/Style.hpp"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

UnlockGate::UnlockGate(QWidget* parent) : QFrame(parent) {
    setObjectName("unlockGate");
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->setSpacing(20);
    layout->setContentsMargins(34, 34, 34, 34);
    layout->setAlignment(Qt::AlignCenter);

    auto symbol = std::make_unique<SymbolView>("lock.shield", EnvColor::accent, 52);
    symbol->setObjectName("unlockGateSymbol");
    symbol_ = symbol.get();
    layout->addWidget(symbol.release(), 0, Qt::AlignHCenter);

    auto texts = std::make_unique<QVBoxLayout>();
    texts->setSpacing(8);
    auto title = std::make_unique<QLabel>(tr("Unlock Quorvel"));
    title->setObjectName("unlockGateTitle");
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title_ = title.get();
    texts->addWidget(title.release());
    auto line =
        std::make_unique<QLabel>(tr("Use your device passkey or password to access secure vault items."));
    line->setObjectName("unlockGateLine");
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line_ = line.get();
    texts->addWidget(line.release());
    layout->addLayout(texts.release());

    auto button = std::make_unique<QPushButton>();
    button->setObjectName("unlockGateButton");
    button->setMinimumWidth(220);
    button->setAutoDefault(false);
    button_ = button.get();
    connect(button_, &QPushButton::clicked, this, &UnlockGate::unlockRequested);
    layout->addWidget(button.release(), 0, Qt::AlignHCenter);
    setLayout(layout.release());

    auto shadow = std::make_unique<QGraphicsDropShadowEffect>();
    shadow->setColor(QColor(0, 0, 0, int(0.16 * 255)));
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 18);
    setGraphicsEffect(shadow.release());

    restyle();
    render(false);
}

void UnlockGate::restyle() {
    title_->setFont(style::font(style::Font::largeTitle, QFont::Bold));
    line_->setFont(style::font(style::Font::body));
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

void UnlockGate::render(bool isUnlocking) {
    const QString title = isUnlocking ? tr("Waiting for Authentication") : tr("Unlock Secure Vault");
    if (button_->text() != title)
        button_->setText(title);
    button_->setEnabled(!isUnlocking);
}

} // namespace quorvel
