/*
 * Turns the theme's colour and font roles into Qt values and keeps style sheets and fills in step
 * with the appearance. The color, tint and withAlpha functions resolve roles to QColors with
 * alpha, and css writes those colours in style-sheet form. ThemedStyles applies each sheet or fill
 * at once and records its builder against the widget, so apply() can run every builder again after
 * the theme changes.
 */
#include "app/widgets/Style.hpp"

#include "app/theme/EnvFont.hpp"

#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace quorvel::style {

namespace {

// The one badge colour with no theme role: a fixed RGB value.
const QColor systemPurple(175, 82, 222);

TextStyle textStyle(Font role) {
    switch (role) {
    // caption2 shares the caption style, and font() then makes it one step smaller.
    case Font::caption2:
    case Font::caption:
        return TextStyle::caption;
    case Font::body:
        return TextStyle::body;
    case Font::headline:
        return TextStyle::headline;
    case Font::title3:
        return TextStyle::title3;
    case Font::title2:
        return TextStyle::title2;
    case Font::title:
        return TextStyle::title;
    case Font::largeTitle:
        return TextStyle::largeTitle;
    }
    return TextStyle::body;
}

} // namespace

QColor color(EnvColor c, qreal opacity) {
    QColor resolved = EnvTheme::color(c);
    // Replaces the alpha outright, whereas withAlpha scales the alpha already there.
    resolved.setAlphaF(float(opacity));
    return resolved;
}

Symbols::Tint tint(BadgeTint badge) {
    switch (badge) {
    case BadgeTint::ink:
        return EnvColor::ink;
    case BadgeTint::green:
        return EnvColor::green;
    case BadgeTint::purple:
        return systemPurple;
    case BadgeTint::orange:
        return EnvColor::orange;
    case BadgeTint::accent:
        return EnvColor::accent;
    case BadgeTint::red:
        return EnvColor::red;
    case BadgeTint::muted:
        return EnvColor::muted;
    }
    return EnvColor::muted;
}

QColor color(BadgeTint badge, qreal opacity) {
    const Symbols::Tint resolved = tint(badge);
    // A tint holds either a theme role, read from the theme now, or a fixed colour.
    QColor result = std::holds_alternative<EnvColor>(resolved) ? EnvTheme::color(std::get<EnvColor>(resolved))
                                                               : std::get<QColor>(resolved);
    result.setAlphaF(float(opacity));
    return result;
}

EnvColor tint(ActivityTint activity) {
    switch (activity) {
    case ActivityTint::green:
        return EnvColor::green;
    case ActivityTint::accent:
        return EnvColor::accent;
    case ActivityTint::red:
        return EnvColor::red;
    }
    return EnvColor::accent;
}

QColor withAlpha(QColor colour, double alpha) {
    // Multiplies the existing alpha after clamping to 0..1. For example, a colour at alpha 0.5
    // with 0.8 ends at 0.4, and 1.3 counts as 1.
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * colour.alphaF()));
    return colour;
}

QColor quaternaryFill(double opacity) {
    return withAlpha(color(EnvColor::ink), 0.10 * opacity);
}

QFont font(Font role, QFont::Weight weight, bool monospaced) {
    const TextStyle style = textStyle(role);
    QFont result = monospaced ? EnvFont::monospaced(style) : EnvFont::font(style);
    if (role == Font::caption2) {
        // One step below the caption, never unreadable.
        if (result.pointSizeF() > 0)
            result.setPointSizeF(std::max(8.0, result.pointSizeF() - 1));
        else if (result.pixelSize() > 0)
            result.setPixelSize(std::max(10, result.pixelSize() - 1));
    }
    if (weight != QFont::Normal)
        result.setWeight(weight);
    return result;
}

QIcon symbol(std::string_view name, const QColor& tint) {
    // An invalid colour, such as a default-constructed QColor, gives the untinted icon.
    return tint.isValid() ? Symbols::tinted(name, tint) : Symbols::icon(name);
}

QIcon symbol(std::string_view name, EnvColor tint) {
    return Symbols::tinted(name, tint);
}

void setSymbol(QWidget* widget, std::string_view name) {
    Symbols::mark(*widget, name);
}

// Integer channels and an alpha to three decimals: red at half alpha is written as
// rgba(255,0,0,0.500).
QString css(const QColor& colour) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

void fill(QWidget* widget, EnvColor c) {
    // Without auto-fill, the palette's Window colour is not painted behind the widget.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, EnvTheme::color(c));
    widget->setPalette(palette);
}

void ThemedStyles::sheet(QWidget* widget, std::function<QString()> build) {
    widget->setStyleSheet(build());
    entries_.push_back(
        {widget, [build = std::move(build)](QWidget* target) { target->setStyleSheet(build()); }});
}

void ThemedStyles::fill(QWidget* widget, EnvColor color) {
    style::fill(widget, color);
    entries_.push_back({widget, [color](QWidget* target) { style::fill(target, color); }});
}

void ThemedStyles::apply() const {
    // An entry whose widget pointer tests false is skipped.
    for (const auto& [widget, restyle] : entries_)
        if (widget)
            restyle(widget);
}

} // namespace quorvel::style
