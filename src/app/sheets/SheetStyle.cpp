/*
 * Maps the sheets' colours, fonts and symbols onto the theme, font and symbol helpers. Colours are
 * resolved against the current appearance; fonts are chosen by role, then adjusted in weight and,
 * for caption-2, in size.
 */
#include "app/sheets/SheetStyle.hpp"

#include "app/theme/EnvFont.hpp"
#include "app/theme/Symbols.hpp"

#include <QWidget>
#include <algorithm>

namespace quorvel::sheetStyle {

QColor color(Color which) {
    return EnvTheme::color(which);
}

EnvColor tint(ActivityTint tint) {
    switch (tint) {
    case ActivityTint::green:
        return Color::green;
    case ActivityTint::accent:
        return Color::accent;
    case ActivityTint::red:
        return Color::red;
    }
    // Reached only for a value outside the three enumerators; accent is the fallback.
    return Color::accent;
}

QColor withAlpha(QColor colour, double alpha) {
    // Alphas multiply: 0.5 on a colour of alpha 0.8 gives 0.4; `alpha` is clamped to 0 to 1 first.
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * colour.alphaF()));
    return colour;
}

QColor quaternaryFill(double opacity) {
    // Example: opacity 0.55 gives 0.055 times the ink colour's alpha.
    return withAlpha(color(Color::ink), 0.10 * opacity);
}

QFont font(Font role, bool bold, bool semibold, bool monospaced) {
    TextStyle style = TextStyle::body;
    switch (role) {
    case Font::title:
        style = TextStyle::title;
        break;
    case Font::title2:
        style = TextStyle::title2;
        break;
    case Font::title3:
        style = TextStyle::title3;
        break;
    case Font::headline:
        style = TextStyle::headline;
        break;
    case Font::body:
        style = TextStyle::body;
        break;
    case Font::caption:
    case Font::caption2:
        style = TextStyle::caption;
        break;
    }
    QFont f = monospaced ? EnvFont::monospaced(style) : EnvFont::font(style, bold);
    // Caption-2 is a caption one step smaller: 11 pt becomes 10 pt, 8.5 pt stops at 8, and a 12 px
    // font becomes 11 px with a floor of 10.
    if (role == Font::caption2) {
        // One step below the caption, never unreadable.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(std::max(8.0, f.pointSizeF() - 1));
        else if (f.pixelSize() > 0)
            f.setPixelSize(std::max(10, f.pixelSize() - 1));
    }
    // Bold wins over semibold; this also sets the weight on a monospaced font.
    if (bold)
        f.setWeight(QFont::Bold);
    else if (semibold)
        f.setWeight(QFont::DemiBold);
    return f;
}

QIcon symbol(std::string_view name, const QColor& tint) {
    return tint.isValid() ? Symbols::tinted(name, tint) : Symbols::icon(name);
}

QIcon symbol(std::string_view name, EnvColor tint) {
    return Symbols::tinted(name, tint);
}

void setSymbol(QWidget* widget, std::string_view name) {
    Symbols::mark(*widget, name);
}

QString css(const QColor& colour) {
    // Gives the form "rgba(r,g,b,a)", with alpha written to three decimals, e.g. 0.500.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

} // namespace quorvel::sheetStyle
