#pragma once

#include "app/logic/WindowBadges.hpp"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <string_view>

class QAbstractButton;
class QLabel;
class QWidget;

namespace quorvel {

// The window's access to the theme: colours, the text styles and the symbols, in one place.
namespace windowstyle {

enum class Color {
    accent,
    accentSoft,
    canvas,
    panel,
    sidebar,
    separator,
    ink,
    muted,
    tableFill,
    green,
    orange,
    red,
    purple
};
enum class Text { body, caption, headline, title3, title2, largeTitle };

QColor color(Color color, qreal opacity = 1.0);
QColor color(BadgeTint tint, qreal opacity = 1.0);
QFont font(Text style, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);

QIcon symbol(std::string_view name, const QColor& tint = {});
// Puts the symbol on the button and names it for tests.
void setSymbol(QAbstractButton* button, std::string_view name, const QColor& tint = {});
// A label that shows only the symbol, at the given size.
void setSymbol(QLabel* label, std::string_view name, int size, const QColor& tint = {});

} // namespace windowstyle
} // namespace quorvel
