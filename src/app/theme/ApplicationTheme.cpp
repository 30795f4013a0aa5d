#include "app/theme/ApplicationTheme.hpp"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <memory>

namespace quorvel {

namespace {

ApplicationTheme* currentTheme = nullptr;

// Fusion, with the theme's palette as the application's base palette. Qt hands polish() the platform's
// own palette whenever it rebuilds the base palette (at start, on every desktop theme change, and when the
// theme resets the application palette), so this is also where the platform's window colour is seen
// before the theme replaces it.
class ThemeStyle final : public QProxyStyle {
public:
    explicit ThemeStyle(AppearanceWatcher& watcher)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), watcher_(&watcher) {}

    void polish(QPalette& palette) override {
        QProxyStyle::polish(palette);
        if (watcher_.isNull())
            return;
        watcher_->setPlatformWindowColor(palette.color(QPalette::Window));
        palette = EnvTheme::palette(watcher_->appearance());
    }
    using QProxyStyle::polish;

private:
    // The style belongs to the application and may outlive the theme.
    QPointer<AppearanceWatcher> watcher_;
};

} // namespace

ApplicationTheme::ApplicationTheme(QObject* parent) : QObject(parent), previous_(currentTheme) {
    currentTheme = this;
    // The application owns the style from here on.
    QApplication::setStyle(std::make_unique<ThemeStyle>(watcher_).release());
    // Queued: a change seen inside Qt's own palette rebuild is applied once that rebuild is done.
    connect(&watcher_, &AppearanceWatcher::appearanceChanged, this, &ApplicationTheme::apply,
            Qt::QueuedConnection);
    watcher_.watchPortal();
    apply();
}

ApplicationTheme::~ApplicationTheme() {
    if (currentTheme == this)
        currentTheme = previous_;
}

ApplicationTheme* ApplicationTheme::current() {
    return currentTheme;
}

void ApplicationTheme::apply() {
    if (applying_)
        return;
    applying_ = true;
    // An empty palette makes Qt rebuild the base palette, which the style fills from the theme; should the
    // style have been replaced, the palette is set outright.
    const bool ownStyle = dynamic_cast<ThemeStyle*>(QApplication::style()) != nullptr;
    QApplication::setPalette(ownStyle ? QPalette() : EnvTheme::palette(watcher_.appearance()));
    // The breeze icons are drawn for light backgrounds; their dark variant for dark ones.
    const QString iconTheme = QIcon::themeName();
    if (iconTheme == QStringLiteral("breeze") && watcher_.isDark())
        QIcon::setThemeName(QStringLiteral("breeze-dark"));
    else if (iconTheme == QStringLiteral("breeze-dark") && !watcher_.isDark())
        QIcon::setThemeName(QStringLiteral("breeze"));
    applying_ = false;
}

} // namespace quorvel
