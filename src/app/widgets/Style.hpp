#pragma once

#include "app/logic/ActivityTexts.hpp"
#include "app/logic/WindowBadges.hpp"
#include "app/theme/EnvTheme.hpp"
#include "app/theme/Symbols.hpp"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

// What the window and the sheets share on top of the theme: theme colours resolved for style sheets, the
// badge and activity tints, the text roles with their weights, and the symbols.
namespace quorvel::style {

// Resolved now: style sheets built from it are rebuilt on every appearance change.
QColor color(EnvColor color, qreal opacity = 1.0);
// The system purple is not a theme colour.
Symbols::Tint tint(BadgeTint tint);
QColor color(BadgeTint tint, qreal opacity = 1.0);
EnvColor tint(ActivityTint tint);
// The platform's quaternary fill: the text colour at a low alpha, times `opacity`.
QColor quaternaryFill(double opacity);
QColor withAlpha(QColor colour, double alpha);

// The theme's text styles, plus caption-2 one step below the caption.
enum class Font { caption2, caption, body, headline, title3, title2, title, largeTitle };
QFont font(Font role, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// The icon of a symbol name of the design, tinted when a colour is given. A theme colour is resolved
// whenever the icon is drawn, so it follows the appearance.
QIcon symbol(std::string_view name, const QColor& tint = {});
QIcon symbol(std::string_view name, EnvColor tint);
// Sets the icon pixmap on a label and records the symbol name in its "symbol" property.
void setSymbol(QWidget* widget, std::string_view name);

// "rgba(r,g,b,a)" for style sheets.
QString css(const QColor& colour);
// A flat background in a theme colour.
void fill(QWidget* widget, EnvColor color);

// Style sheets and fills hold colours resolved when they are set; a pane keeps them here and applies them
// again on every appearance change.
class ThemedStyles {
public:
    // Applied at once and on every apply().
    void sheet(QWidget* widget, std::function<QString()> build);
    void fill(QWidget* widget, EnvColor color);
    void apply() const;

private:
    std::vector<std::pair<QPointer<QWidget>, std::function<void(QWidget*)>>> entries_;
};

} // namespace quorvel::style
