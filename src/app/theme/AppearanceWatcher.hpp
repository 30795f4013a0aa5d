#pragma once

#include "app/theme/EnvTheme.hpp"

#include <QColor>
#include <QDBusConnection>
#include <QDBusVariant> // complete, so that the bus can match SettingChanged to the slot
#include <QObject>
#include <optional>

namespace quorvel {

// Whether the desktop wants light or dark, from three layers: the desktop portal's colour scheme, then
// the platform palette's window colour, then light. Qt 6.4 has no colour-scheme API of its own.
// One watcher is current at a time (the latest constructed); colours resolve against it, and against
// light when there is none.
class AppearanceWatcher : public QObject {
    Q_OBJECT

public:
    explicit AppearanceWatcher(QObject* parent = nullptr);
    ~AppearanceWatcher() override;
    AppearanceWatcher(const AppearanceWatcher&) = delete;
    AppearanceWatcher& operator=(const AppearanceWatcher&) = delete;

    static AppearanceWatcher* current();
    static Appearance currentAppearance();

    Appearance appearance() const { return appearance_; }
    bool isDark() const { return appearance_ == Appearance::dark; }

    // Asks the portal on `bus` without waiting for it, and follows its changes. Without a bus or a portal
    // the lower layers decide. False when the changes cannot be followed (no bus, or it refused the match).
    bool watchPortal(QDBusConnection bus = QDBusConnection::sessionBus());

    // The portal's "color-scheme": 0 no preference, 1 dark, 2 light; nullopt when there is no answer.
    void setPortalColorScheme(std::optional<unsigned> scheme);
    // The window colour of the palette the platform offers (not the one the theme applies).
    void setPlatformWindowColor(const QColor& window);

    // For tests and screenshots: a fixed appearance over every layer; nullopt follows the desktop again.
    void forceAppearance(std::optional<Appearance> appearance);

signals:
    void appearanceChanged(quorvel::Appearance appearance);

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update();

    std::optional<Appearance> forced_;
    std::optional<unsigned> portalScheme_;
    QColor platformWindow_;
    Appearance appearance_ = Appearance::light;
    AppearanceWatcher* previous_ = nullptr;
};

} // namespace quorvel
