#include "app/support/Screenshots.hpp"

#include "app/theme/ApplicationTheme.hpp"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace quorvel {

void useLegibleFont() {
    const QFont legible(QStringLiteral("DejaVu Sans"), 10);
    // Set again whenever a test left another font behind.
    if (QApplication::font() != legible && QFontDatabase::families().contains(legible.family()))
        QApplication::setFont(legible);
}

ScopedAppearance::ScopedAppearance(Appearance appearance) {
    if (ApplicationTheme::current() == nullptr)
        ownTheme_ = std::make_unique<ApplicationTheme>();
    ApplicationTheme& theme = *ApplicationTheme::current();
    theme.watcher().forceAppearance(appearance);
    theme.apply();
    QApplication::processEvents();
}

ScopedAppearance::~ScopedAppearance() {
    if (ApplicationTheme* theme = ApplicationTheme::current(); theme != nullptr) {
        theme->watcher().forceAppearance(std::nullopt);
        theme->apply();
    }
}

namespace {

std::optional<QString> screenshotFolder() {
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return std::nullopt;
    useLegibleFont();
    QDir().mkpath(folder);
    return folder;
}

// Light, then dark, each at `pixelRatio` device pixels per pixel: <name>-light.png and <name>-dark.png.
void saveBothAppearances(QWidget& widget, const QString& folder, const QString& name, qreal pixelRatio) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const ScopedAppearance forced(appearance);
        widget.ensurePolished();
        if (!widget.isVisible())
            widget.adjustSize();
        QApplication::processEvents();
        const QString suffix =
            appearance == Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        QImage image(widget.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        widget.render(&image);
        image.save(QDir(folder).filePath(name + suffix));
    }
}

} // namespace

std::optional<QString> saveScreenshot(QWidget& widget, const QString& name) {
    const std::optional<QString> folder = screenshotFolder();
    if (folder)
        saveBothAppearances(widget, *folder, name, 1);
    return folder;
}

std::optional<QString> saveWindowScreenshots(QWidget& window, const QString& name) {
    const std::optional<QString> folder = screenshotFolder();
    if (!folder)
        return folder;
    const QSize kept = window.size();
    struct Shot {
        const char* suffix;
        QSize size;
        qreal pixelRatio;
    };
    // The smallest the window may be (its content 1080×680 on a screen with room for it), its default size,
    // and the default size on a screen of twice the pixel density.
    for (const Shot& shot : {Shot{"-smallest", window.minimumSizeHint(), 1}, Shot{"-default", {1180, 760}, 1},
                             Shot{"-default-2x", {1180, 760}, 2}}) {
        window.resize(shot.size);
        // A resize lays out in turns: a row that changes its arrangement asks for another pass.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        saveBothAppearances(window, *folder, name + QLatin1String(shot.suffix), shot.pixelRatio);
    }
    window.resize(kept);
    QApplication::processEvents();
    return folder;
}

int colorDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace quorvel
