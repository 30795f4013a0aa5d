/*
 * Builds the widgets the sheets share: labels, buttons, fields, rounded fills, dividers and the
 * content-unavailable view. Each builder creates its widget through makeOwned, so the given parent
 * or owner deletes it. Each colour a builder sets goes through the caller's ThemedStyles, whose
 * apply() sets it again later. The overloads without styles pass a local ThemedStyles that is
 * dropped on return, so their colours are set only once.
 */
#include "app/widgets/SheetChrome.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/Style.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel::sheetChrome {

using style::Font;

namespace {

// Builds the filled accent button sheet. The disabled fill is the accent at 40% of its alpha, and
// the pressed fill is darker(115), its value divided by 1.15. `leading` fills the %4 slot with a
// left text alignment, or leaves it empty.
QString prominentSheet(bool leading) {
    const QColor accent = style::color(EnvColor::accent);
    const QColor disabled = style::withAlpha(accent, 0.4);
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                          "border-radius: 6px; padding: 5px 14px; %4}"
                          "QPushButton:disabled { background: %2; color: rgba(255,255,255,0.7); }"
                          "QPushButton:pressed { background: %3; }")
        .arg(style::css(accent), style::css(disabled), style::css(accent.darker(115)),
             leading ? QStringLiteral("text-align: left; ") : QString());
}

} // namespace

void textColor(ThemedStyles& styles, QWidget* widget, EnvColor color) {
    // The lambda captures the colour role, not a resolved colour, so every apply() reads the theme
    // again.
    styles.sheet(widget,
                 [color] { return QStringLiteral("color: %1;").arg(style::css(EnvTheme::color(color))); });
}

SymbolView* symbolLabel(QWidget* parent, std::string_view symbol, EnvColor tint, int size) {
    return makeOwned<SymbolView>(parent, symbol, Symbols::Tint(tint), size);
}

QWidget* titleRow(ThemedStyles& styles, QWidget* parent, const QString& title, std::string_view symbol) {
    auto* row = makeOwned<QWidget>(parent);
    auto* layout = makeOwned<QHBoxLayout>(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = style::font(Font::title2, QFont::Bold);
    // The symbol is as tall as one line of the bold title font, so it matches the text beside it.
    layout->addWidget(symbolLabel(row, symbol, EnvColor::ink, QFontMetrics(font).height()));
    auto* text = plainLabel(row, title);
    text->setObjectName("sheetTitle");
    text->setFont(font);
    textColor(styles, text, EnvColor::ink);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QLabel* plainLabel(QWidget* parent, const QString& text) {
    auto* label = makeOwned<QLabel>(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* caption(ThemedStyles& styles, QWidget* parent, const QString& text) {
    auto* label = plainLabel(parent, text);
    label->setFont(style::font(Font::caption, QFont::DemiBold));
    textColor(styles, label, EnvColor::muted);
    return label;
}

QHBoxLayout* captionedRow(ThemedStyles& styles, QWidget* owner, QBoxLayout* parent, const QString& text) {
    // Each layout is owned by the layout it joins, while the caption widget belongs to `owner`.
    auto* group = addNestedLayout<QVBoxLayout>(parent);
    group->setSpacing(6);
    group->addWidget(caption(styles, owner, text));
    auto* row = addNestedLayout<QHBoxLayout>(group);
    row->setSpacing(8);
    return row;
}

QLineEdit* lineField(ThemedStyles& styles, QWidget* owner, const char* objectName,
                     const QString& placeholder) {
    auto* field = makeOwned<QLineEdit>(owner);
    field->setObjectName(objectName);
    styles.sheet(field, [] { return textFieldSheet(QStringLiteral("QLineEdit")); });
    field->setPlaceholderText(placeholder);
    // The caption above is no buddy of the field: a screen reader hears the placeholder's words.
    field->setAccessibleName(placeholder);
    return field;
}

void restyleProminent(QPushButton* button) {
    // Unlike prominentButton, this sets the sheet once and registers nothing, and it always drops
    // the leading alignment.
    button->setStyleSheet(prominentSheet(false));
}

QPushButton* prominentButton(ThemedStyles& styles, QWidget* parent, const QString& title,
                             std::string_view symbol, bool leading) {
    // The icon is tinted white to match the white text on the accent fill.
    auto* button = makeOwned<QPushButton>(parent, style::symbol(symbol, Qt::white), title);
    style::setSymbol(button, symbol);
    // Not auto-default: taking the focus does not make this the button that Enter presses.
    button->setAutoDefault(false);
    styles.sheet(button, [leading] { return prominentSheet(leading); });
    return button;
}

QPushButton* prominentButton(QWidget* parent, const QString& title, std::string_view symbol) {
    // Dropped on return, so the sheet is set once and never applied again.
    ThemedStyles once;
    return prominentButton(once, parent, title, symbol);
}

QPushButton* plainButton(QWidget* parent, const QString& title, std::string_view symbol) {
    auto* button = makeOwned<QPushButton>(parent, title);
    // An empty symbol leaves the button text-only and unmarked.
    if (!symbol.empty()) {
        button->setIcon(style::symbol(symbol));
        style::setSymbol(button, symbol);
    }
    button->setAutoDefault(false);
    return button;
}

QToolButton* borderlessButton(ThemedStyles& styles, QWidget* parent, const QString& title,
                              std::string_view symbol) {
    auto* button = makeOwned<QToolButton>(parent);
    // Auto-raise draws no bezel unless the pointer is over the button.
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(title);
    button->setIcon(style::symbol(symbol, EnvColor::accent));
    style::setSymbol(button, symbol);
    textColor(styles, button, EnvColor::accent);
    return button;
}

QToolButton* borderlessButton(QWidget* parent, const QString& title, std::string_view symbol) {
    ThemedStyles once;
    return borderlessButton(once, parent, title, symbol);
}

QToolButton* checkSquareButton(ThemedStyles& styles, QWidget* parent, const QString& title) {
    return borderlessButton(styles, parent, title, "checkmark.square");
}

QFrame* roundedFill(ThemedStyles& styles, QWidget* parent, const QString& objectName, double opacity,
                    int radius) {
    auto* frame = makeOwned<QFrame>(parent);
    frame->setObjectName(objectName);
    // Every value is captured by copy because the builder outlives this call. The fill is the ink
    // at 10% of `opacity`: 0.5 gives an alpha of 0.05.
    styles.sheet(frame, [objectName, opacity, radius] {
        // The first arg fills %1 and %2. The chained second arg then fills the remaining %3 with
        // the radius.
        return QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; border: none; }")
            .arg(objectName, style::css(style::quaternaryFill(opacity)))
            .arg(radius);
    });
    return frame;
}

QFrame* divider(QWidget* parent) {
    auto* line = makeOwned<QFrame>(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QWidget* contentUnavailable(ThemedStyles& styles, QWidget* parent, const QString& label,
                            std::string_view symbol, const QString& description) {
    auto* box = makeOwned<QWidget>(parent);
    auto* layout = makeOwned<QVBoxLayout>(box);
    layout->setSpacing(6);
    // The stretches above and below centre the group vertically in the box.
    layout->addStretch(1);
    layout->addWidget(symbolLabel(box, symbol, EnvColor::muted, 36), 0, Qt::AlignHCenter);
    auto* title = plainLabel(box, label);
    title->setFont(style::font(Font::title3, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* text = plainLabel(box, description);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    textColor(styles, text, EnvColor::muted);
    layout->addWidget(text);
    layout->addStretch(1);
    return box;
}

QWidget* contentUnavailable(QWidget* parent, const QString& label, std::string_view symbol,
                            const QString& description) {
    ThemedStyles once;
    return contentUnavailable(once, parent, label, symbol, description);
}

void setTextIfDifferent(QLineEdit* field, const std::string& text) {
    // The comparison is made in Qt's text, so a repeat of the same value from the core writes
    // nothing and does not move the cursor.
    const QString wanted = qtText::toQString(text);
    if (field->text() != wanted)
        field->setText(wanted);
}

void setTextIfDifferent(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

} // namespace quorvel::sheetChrome
