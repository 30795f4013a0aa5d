#include "app/support/Screenshots.hpp"

#include "app/theme/ApplicationTheme.hpp"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace quorvel {

void useLegibleFont() {
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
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

std::optional<QString> saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return std::nullopt;
    useLegibleFont();
    QDir().mkpath(folder);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const ScopedAppearance forced(appearance);
        widget.ensurePolished();
        if (!widget.isVisible())
            widget.adjustSize();
        QApplication::processEvents();
        const QString suffix =
            appearance == Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        widget.grab().save(QDir(folder).filePath(name + suffix));
    }
    return folder;
}

} // namespace quorvel
