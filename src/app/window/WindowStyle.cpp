/*
 * Resolves theme colours and badge tints into concrete QColors at a chosen opacity, picks theme
 * fonts with an optional weight and monospacing, and formats colours as rgba() text for style
 * sheets. ThemedStyles records each style sheet builder or background fill together with its
 * widget when it is first applied, so apply() can run them all again with freshly resolved colours
 * after an appearance change.
 */
#include "app/window/WindowStyle.hpp"

#include <QPalette>
#include <QWidget>

namespace quorvel::windowstyle {

namespace {

const QColor systemPurple(175, 82, 222);

} // namespace

QColor color(EnvColor c, qreal opacity) {
    QColor resolved = EnvTheme::color(c);
    // setAlphaF replaces whatever alpha the theme colour had, so an opacity of 0.5 always gives
    // alpha 0.5.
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
    // Reached only for a value outside the listed enumerators; it falls back to the muted colour.
    return EnvColor::muted;
}

QColor color(BadgeTint badge, qreal opacity) {
    const Symbols::Tint resolved = tint(badge);
    // A theme colour is resolved now; the fixed purple is used as it is.
    QColor result = std::holds_alternative<EnvColor>(resolved) ? EnvTheme::color(std::get<EnvColor>(resolved))
                                                               : std::get<QColor>(resolved);
    result.setAlphaF(float(opacity));
    return result;
}

QFont font(TextStyle style, QFont::Weight weight, bool monospaced) {
    QFont result = monospaced ? EnvFont::monospaced(style) : EnvFont::font(style);
    // Normal leaves the style's own weight untouched, so this call cannot make a heavier style
    // normal.
    if (weight != QFont::Normal)
        result.setWeight(weight);
    return result;
}

QString css(const QColor& c) {
    // alphaF gives a fraction, so opacity 0.5 yields "rgba(r, g, b, 0.5)".
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

void fill(QWidget* widget, EnvColor c) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, EnvTheme::color(c));
    widget->setPalette(palette);
}

void ThemedStyles::sheet(QWidget* widget, std::function<QString()> build) {
    widget->setStyleSheet(build());
    // The builder is kept rather than its result, so each apply() calls it again and picks up the
    // current colours.
    entries_.push_back(
        {widget, [build = std::move(build)](QWidget* target) { target->setStyleSheet(build()); }});
}

void ThemedStyles::fill(QWidget* widget, EnvColor color) {
    windowstyle::fill(widget, color);
    entries_.push_back({widget, [color](QWidget* target) { windowstyle::fill(target, color); }});
}

void ThemedStyles::apply() const {
    // A QPointer turns null once its widget is destroyed, so entries for deleted widgets are
    // skipped; they are never removed from the list.
    for (const auto& [widget, restyle] : entries_)
        if (widget)
            restyle(widget);
}

} // namespace quorvel::windowstyle
