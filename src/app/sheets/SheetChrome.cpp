/*
 * Builds the small widgets that sheets share: titles, labels, buttons, fills, dividers and an
 * empty-state box, each parented through makeOwned and coloured from sheetStyle. Colours set
 * through palettes are taken once, at creation. The two restyle functions recompute the style
 * sheets of prominent buttons and rounded fills whenever they are called again.
 */
#include "app/sheets/SheetChrome.hpp"

#include "app/sheets/ParentOwned.hpp"
#include "app/sheets/SheetStyle.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel::sheetChrome {

using sheetStyle::Color;
using sheetStyle::Font;

QLabel* symbolLabel(QWidget* parent, std::string_view symbol, const QColor& tint, int size) {
    auto* label = makeOwned<QLabel>(parent);
    // Rendered once as a size-by-size pixmap in the given tint, so a colour change needs a new
    // pixmap.
    label->setPixmap(sheetStyle::symbol(symbol, tint).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    sheetStyle::setSymbol(label, symbol);
    return label;
}

QWidget* titleRow(QWidget* parent, const QString& title, std::string_view symbol) {
    auto* row = makeOwned<QWidget>(parent);
    auto* layout = makeOwned<QHBoxLayout>(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = sheetStyle::font(Font::title2, true);
    // The icon is as tall as a line of the title font, so it matches the text beside it.
    layout->addWidget(symbolLabel(row, symbol, sheetStyle::color(Color::ink), QFontMetrics(font).height()));
    auto* text = plainLabel(row, title);
    text->setObjectName("sheetTitle");
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, sheetStyle::color(Color::ink));
    text->setPalette(palette);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QLabel* plainLabel(QWidget* parent, const QString& text) {
    auto* label = makeOwned<QLabel>(parent);
    // Plain text, so a name containing "<b>" shows as typed instead of being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* caption(QWidget* parent, const QString& text) {
    auto* label = plainLabel(parent, text);
    label->setFont(sheetStyle::font(Font::caption, false, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, sheetStyle::color(Color::muted));
    label->setPalette(palette);
    return label;
}

void restyleProminent(QPushButton* button) {
    // White text on the accent colour. The disabled state uses the accent at 40% alpha with 70%
    // white text, and the pressed state uses the darker(115) shade.
    const QColor accent = sheetStyle::color(Color::accent);
    const QColor disabled = sheetStyle::withAlpha(accent, 0.4);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 6px; padding: 5px 14px; }"
                       "QPushButton:disabled { background: %2; color: rgba(255,255,255,0.7); }"
                       "QPushButton:pressed { background: %3; }")
            .arg(sheetStyle::css(accent), sheetStyle::css(disabled), sheetStyle::css(accent.darker(115))));
}

QPushButton* prominentButton(QWidget* parent, const QString& title, std::string_view symbol) {
    // A white icon to match the white label text.
    auto* button = makeOwned<QPushButton>(parent, sheetStyle::symbol(symbol, Qt::white), title);
    sheetStyle::setSymbol(button, symbol);
    // Auto-default is off, so Return in a focused field does not fall through to this button.
    button->setAutoDefault(false);
    restyleProminent(button);
    return button;
}

QPushButton* plainButton(QWidget* parent, const QString& title, std::string_view symbol) {
    auto* button = makeOwned<QPushButton>(parent, title);
    // Adds an icon only when a symbol is named; an empty symbol gives a text-only button.
    if (!symbol.empty()) {
        button->setIcon(sheetStyle::symbol(symbol));
        sheetStyle::setSymbol(button, symbol);
    }
    button->setAutoDefault(false);
    return button;
}

QToolButton* borderlessButton(QWidget* parent, const QString& title, std::string_view symbol) {
    auto* button = makeOwned<QToolButton>(parent);
    // The button stays flat until hovered, and the accent colour comes from both the ButtonText
    // palette and the icon tint.
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(title);
    button->setIcon(sheetStyle::symbol(symbol, sheetStyle::color(Color::accent)));
    sheetStyle::setSymbol(button, symbol);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, sheetStyle::color(Color::accent));
    button->setPalette(palette);
    return button;
}

QToolButton* checkSquareButton(QWidget* parent, const QString& title) {
    return borderlessButton(parent, title, "checkmark.square");
}

void restyleRoundedFill(QFrame* frame, double opacity, int radius) {
    // Selects by object name, so the rule colours only this frame and not QFrame children such as
    // a QScrollArea placed inside it.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; border: none; }")
                             .arg(frame->objectName(), sheetStyle::css(sheetStyle::quaternaryFill(opacity)))
                             .arg(radius));
}

QFrame* roundedFill(QWidget* parent, double opacity, int radius) {
    auto* frame = makeOwned<QFrame>(parent);
    // The style rule selects by name, so an unnamed frame gets a default name.
    if (frame->objectName().isEmpty())
        frame->setObjectName("roundedFill");
    restyleRoundedFill(frame, opacity, radius);
    return frame;
}

QFrame* divider(QWidget* parent) {
    auto* line = makeOwned<QFrame>(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QWidget* contentUnavailable(QWidget* parent, const QString& label, std::string_view symbol,
                            const QString& description) {
    auto* box = makeOwned<QWidget>(parent);
    auto* layout = makeOwned<QVBoxLayout>(box);
    layout->setSpacing(6);
    layout->addStretch(1);
    // Stretches above and below centre the 36-pixel symbol, the title and the wrapped description
    // vertically.
    layout->addWidget(symbolLabel(box, symbol, sheetStyle::color(Color::muted), 36), 0, Qt::AlignHCenter);
    auto* title = plainLabel(box, label);
    title->setFont(sheetStyle::font(Font::title3, true));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* text = plainLabel(box, description);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, sheetStyle::color(Color::muted));
    text->setPalette(palette);
    layout->addWidget(text);
    layout->addStretch(1);
    return box;
}

} // namespace quorvel::sheetChrome
