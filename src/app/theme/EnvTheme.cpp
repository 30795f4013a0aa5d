/*
 * Holds a light and a dark RGB triple for every EnvColor in a table indexed by the enum's numeric
 * value, turns one triple into an opaque QColor for a given appearance or the watcher's current
 * one, and builds the application palette from these colours. Reordering EnvColor without
 * reordering the table gives each role another role's colours.
 */
#include "app/theme/EnvTheme.hpp"

#include "app/theme/AppearanceWatcher.hpp"

#include <array>

namespace quorvel {

namespace {

struct Rgb {
    float red;
    float green;
    float blue;
};

struct Variants {
    Rgb light;
    Rgb dark;
};

// In the order of EnvColor.
constexpr std::array<Variants, 12> variants{{
    {{0.16F, 0.40F, 0.93F}, {0.42F, 0.63F, 1.0F}},        // accent
    {{0.90F, 0.94F, 1.0F}, {0.11F, 0.18F, 0.32F}},        // accentSoft
    {{0.985F, 0.985F, 0.982F}, {0.075F, 0.08F, 0.088F}},  // canvas
    {{0.997F, 0.997F, 0.995F}, {0.105F, 0.112F, 0.122F}}, // panel
    {{0.97F, 0.97F, 0.968F}, {0.12F, 0.126F, 0.136F}},    // sidebar
    {{0.84F, 0.84F, 0.835F}, {0.265F, 0.28F, 0.30F}},     // separator
    {{0.12F, 0.115F, 0.10F}, {0.93F, 0.95F, 0.94F}},      // ink
    {{0.42F, 0.42F, 0.45F}, {0.66F, 0.70F, 0.68F}},       // muted
    {{0.997F, 0.997F, 0.995F}, {0.085F, 0.105F, 0.105F}}, // tableFill
    {{0.18F, 0.64F, 0.37F}, {0.39F, 0.86F, 0.57F}},       // green
    {{0.96F, 0.47F, 0.10F}, {1.0F, 0.64F, 0.28F}},        // orange
    {{0.82F, 0.20F, 0.22F}, {1.0F, 0.44F, 0.46F}},        // red
}};

} // namespace

QColor EnvTheme::color(EnvColor role) {
    return color(role, AppearanceWatcher::currentAppearance());
}

QColor EnvTheme::color(EnvColor role, Appearance appearance) {
    // The role's numeric value is the index; at() throws std::out_of_range for a value past the
    // twelve entries rather than reading beyond the table.
    const Variants& pair = variants.at(static_cast<std::size_t>(role));
    const Rgb& rgb = appearance == Appearance::dark ? pair.dark : pair.light;
    // Components are fractions from 0 to 1, and alpha is always full; callers that want
    // translucency lower it afterwards, as EnvDivider does.
    return QColor::fromRgbF(rgb.red, rgb.green, rgb.blue, 1.0F);
}

QPalette EnvTheme::palette(Appearance appearance) {
    // Each role is resolved against the appearance passed in, not the current one, so a palette
    // can be built for an appearance before it becomes current.
    const auto c = [appearance](EnvColor role) { return color(role, appearance); };
    const QColor ink = c(EnvColor::ink);
    const QColor muted = c(EnvColor::muted);
    const QColor panel = c(EnvColor::panel);
    const bool dark = appearance == Appearance::dark;
    // Fusion derives its bevels and outlines (Light, Mid, Dark, Shadow) from the button and window colours.
    QPalette palette(panel, c(EnvColor::canvas));
    palette.setColor(QPalette::Window, c(EnvColor::canvas));
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, c(EnvColor::tableFill));
    palette.setColor(QPalette::AlternateBase, c(EnvColor::sidebar));
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, panel);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Highlight, c(EnvColor::accent));
    // Selected text is the near-black canvas on the light dark-mode accent, and white on the
    // deeper light-mode accent.
    palette.setColor(QPalette::HighlightedText, dark ? c(EnvColor::canvas) : QColor(Qt::white));
    palette.setColor(QPalette::Link, c(EnvColor::accent));
    palette.setColor(QPalette::LinkVisited, c(EnvColor::accent));
    palette.setColor(QPalette::ToolTipBase, panel);
    palette.setColor(QPalette::ToolTipText, ink);
    // setColor without a group has set every group above; only the Disabled group is overridden
    // here, so disabled text in these three roles turns muted and a disabled selection turns to
    // the separator grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c(EnvColor::separator));
    return palette;
}

} // namespace quorvel
