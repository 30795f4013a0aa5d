#pragma once

#include "app/logic/WindowBadges.hpp"
#include "app/theme/EnvFont.hpp"
#include "app/theme/EnvTheme.hpp"
#include "app/theme/Symbols.hpp"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace quorvel {

// What the window's panes share on top of the theme: translucent theme colours for style sheets, the
// badge tints, weights and monospaced text styles.
namespace windowstyle {

// Resolved now: style sheets built from it are rebuilt on every appearance change.
QColor color(EnvColor color, qreal opacity = 1.0);
// The system purple is not a theme colour.
Symbols::Tint tint(BadgeTint tint);
QColor color(BadgeTint tint, qreal opacity = 1.0);
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);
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

} // namespace windowstyle
} // namespace quorvel
