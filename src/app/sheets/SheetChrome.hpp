#pragma once

#include <QColor>
#include <QString>
#include <string_view>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace quorvel::sheetChrome {

// The pieces of chrome the sheets share. Every text that shows data is plain text: paths, keys and
// summaries come from disk and from a peer, and must never be read as markup or mnemonics.

// A label of a title and its symbol, in the title-2 font, bold, ink.
QWidget* titleRow(QWidget* parent, const QString& title, std::string_view symbol);
// Caption semibold, muted.
QLabel* caption(QWidget* parent, const QString& text = {});
// A label showing data, never interpreted as markup.
QLabel* plainLabel(QWidget* parent, const QString& text = {});

// The confirming button: accent fill, never the default button.
QPushButton* prominentButton(QWidget* parent, const QString& title, std::string_view symbol);
QPushButton* plainButton(QWidget* parent, const QString& title, std::string_view symbol = {});
QToolButton* borderlessButton(QWidget* parent, const QString& title, std::string_view symbol);
// "Select All", "Select Project": a title paired with "checkmark.square".
QToolButton* checkSquareButton(QWidget* parent, const QString& title);
// Re-applies the prominent look after an appearance change.
void restyleProminent(QPushButton* button);

// The rounded fill behind a choice list or a panel: quaternary fill at `opacity`, radius 12.
QFrame* roundedFill(QWidget* parent, double opacity, int radius = 12);
void restyleRoundedFill(QFrame* frame, double opacity, int radius = 12);

// The standard horizontal divider.
QFrame* divider(QWidget* parent);

// The content-unavailable view: a symbol, a bold label and a muted description, centred.
QWidget* contentUnavailable(QWidget* parent, const QString& label, std::string_view symbol,
                            const QString& description);

// A symbol drawn at `size` pixels, tinted.
QLabel* symbolLabel(QWidget* parent, std::string_view symbol, const QColor& tint, int size);

} // namespace quorvel::sheetChrome
