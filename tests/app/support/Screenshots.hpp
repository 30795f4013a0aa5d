#pragma once

#include "app/theme/EnvTheme.hpp"

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace quorvel {

class ApplicationTheme;

// The offscreen platform has no desktop font settings; DejaVu Sans (fonts-dejavu-core, a test package)
// keeps screenshots legible and the same from machine to machine, and gives layout checks a desktop's
// metrics. It stays for the rest of the run.
void useLegibleFont();

// Forces the whole application into one appearance for as long as it lives (palette, style and every
// theme colour), and puts back what the desktop says afterwards. Installs the application theme first
// when the test has none.
class ScopedAppearance {
public:
    explicit ScopedAppearance(Appearance appearance);
    ~ScopedAppearance();
    ScopedAppearance(const ScopedAppearance&) = delete;
    ScopedAppearance& operator=(const ScopedAppearance&) = delete;

private:
    std::unique_ptr<ApplicationTheme> ownTheme_;
};

// Renders `widget` once light and once dark and writes <folder>/<name>-light.png and <name>-dark.png,
// the folder being $QUORVEL_SCREENSHOT_DIR (set by the test build); does nothing when that is unset.
// Returns the folder written to, if any.
std::optional<QString> saveScreenshot(QWidget& widget, const QString& name);

// The main window, light and dark, at its smallest size, at its default size 1180×760, and at the default
// size with twice the pixels: <name>-smallest-light.png, <name>-default-dark.png, <name>-default-2x-light.png
// and so on. Puts the window's size back; does nothing outside the test build, like saveScreenshot().
std::optional<QString> saveWindowScreenshots(QWidget& window, const QString& name);

// A colour's distance from another, summed over its channels: how far apart two pixels of a screen look.
int colorDistance(const QColor& a, const QColor& b);

} // namespace quorvel
