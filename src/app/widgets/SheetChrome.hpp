#pragma once

#include "app/theme/EnvTheme.hpp"
#include "app/theme/SymbolView.hpp"
#include "app/widgets/Style.hpp"

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace quorvel::sheetChrome {

// The pieces of chrome the sheets share. Every text that shows data is plain text: paths, keys and
// summaries come from disk and from a peer, and must never be read as markup or mnemonics.
//
// Colours set on a widget hold the value of the moment, so each builder that sets one registers it with
// the caller's `styles`, which applies it again on every appearance change. Icons and painted labels
// resolve their theme colours whenever they are drawn. The forms without `styles` colour once, for
// callers that restyle by themselves.
using style::ThemedStyles;

// The text colour of a label or button, kept in the theme colour.
void textColor(ThemedStyles& styles, QWidget* widget, EnvColor color);

// A label of a title and its symbol, in the title-2 font, bold, ink.
QWidget* titleRow(ThemedStyles& styles, QWidget* parent, const QString& title, std::string_view symbol);
// Caption semibold, muted.
QLabel* caption(ThemedStyles& styles, QWidget* parent, const QString& text = {});
// A caption above a row of fields: the group goes into `parent`, and the row is returned for the fields.
QHBoxLayout* captionedRow(ThemedStyles& styles, QWidget* owner, QBoxLayout* parent, const QString& caption);
// A one-line text field with its placeholder, framed in theme colours so that it shows on a dark sheet.
QLineEdit* lineField(ThemedStyles& styles, QWidget* owner, const char* objectName,
                     const QString& placeholder);
// A label showing data, never interpreted as markup.
QLabel* plainLabel(QWidget* parent, const QString& text = {});

// The confirming button: accent fill, never the default button; `leading` puts its content at the
// leading edge.
QPushButton* prominentButton(ThemedStyles& styles, QWidget* parent, const QString& title,
                             std::string_view symbol, bool leading = false);
QPushButton* prominentButton(QWidget* parent, const QString& title, std::string_view symbol);
// Re-applies the prominent look after an appearance change.
void restyleProminent(QPushButton* button);
QPushButton* plainButton(QWidget* parent, const QString& title, std::string_view symbol = {});
// Accent title and symbol, no bezel.
QToolButton* borderlessButton(ThemedStyles& styles, QWidget* parent, const QString& title,
                              std::string_view symbol);
QToolButton* borderlessButton(QWidget* parent, const QString& title, std::string_view symbol);
// "Select All", "Select Project": a title paired with "checkmark.square".
QToolButton* checkSquareButton(ThemedStyles& styles, QWidget* parent, const QString& title);

// The rounded fill behind a choice list or a panel: quaternary fill at `opacity`, radius 12.
QFrame* roundedFill(ThemedStyles& styles, QWidget* parent, const QString& objectName, double opacity,
                    int radius = 12);

// The standard horizontal divider.
QFrame* divider(QWidget* parent);

// The content-unavailable view: a symbol, a bold label and a muted description, centred.
QWidget* contentUnavailable(ThemedStyles& styles, QWidget* parent, const QString& label,
                            std::string_view symbol, const QString& description);
QWidget* contentUnavailable(QWidget* parent, const QString& label, std::string_view symbol,
                            const QString& description);

// A symbol drawn at `size` pixels in a theme colour.
SymbolView* symbolLabel(QWidget* parent, std::string_view symbol, EnvColor tint, int size);

// Sets a text only when it differs: a field keeps its cursor where the user left it, and nothing is laid
// out again for nothing.
void setTextIfDifferent(QLineEdit* field, const std::string& text);
void setTextIfDifferent(QLabel* label, const QString& text);

} // namespace quorvel::sheetChrome
