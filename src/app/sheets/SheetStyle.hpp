#pragma once

#include "app/logic/ActivityTexts.hpp"
#include "app/theme/EnvTheme.hpp"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <string_view>

class QWidget;

namespace quorvel::sheetStyle {

// The theme's colours, resolved against the current appearance.
using Color = EnvColor;
QColor color(Color which);
EnvColor tint(ActivityTint tint);
// The platform's quaternary fill: the text colour at a low alpha, times `opacity`.
QColor quaternaryFill(double opacity);
QColor withAlpha(QColor colour, double alpha);

// The theme's text styles, plus caption-2 one step below the caption.
enum class Font { title, title2, title3, headline, body, caption, caption2 };
QFont font(Font role, bool bold = false, bool semibold = false, bool monospaced = false);

// The icon of a symbol name of the design, tinted when a colour is given. A theme colour is resolved
// whenever the icon is drawn, so it follows the appearance.
QIcon symbol(std::string_view name, const QColor& tint = {});
QIcon symbol(std::string_view name, EnvColor tint);
// Sets the icon pixmap on a label and records the symbol name in its "symbol" property.
void setSymbol(QWidget* widget, std::string_view name);

// A colour as a style-sheet value.
QString css(const QColor& colour);

} // namespace quorvel::sheetStyle
