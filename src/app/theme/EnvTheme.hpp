#pragma once

#include <QColor>
#include <QPalette>

namespace quorvel {

enum class Appearance { light, dark };

// The twelve colours every view draws with.
enum class EnvColor {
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
    red
};

// The theme's colours, each with a light and a dark variant. color(EnvColor) resolves against the current
// appearance each time it is called, so callers ask for it while painting, never cache it.
class EnvTheme {
public:
    static QColor color(EnvColor role);
    static QColor color(EnvColor role, Appearance appearance);
    // The application palette that keeps standard widgets readable on the theme's colours.
    static QPalette palette(Appearance appearance);
};

} // namespace quorvel
