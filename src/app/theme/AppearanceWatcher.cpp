/*
 * Resolves light or dark from three layers: a forced appearance, the portal's color-scheme, then
 * the lightness of the platform palette's window colour. Each setter stores its layer and calls
 * update(), which emits appearanceChanged only when the result changes. Watchers form a stack
 * through previous_: the newest one is current, and destroying it restores the one before.
 * watchPortal reads the scheme once, asynchronously, and follows SettingChanged afterwards.
 */
#include "app/theme/AppearanceWatcher.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <memory>

namespace quorvel {

namespace {

// Read by the static accessors; null means colours resolve to light.
AppearanceWatcher* currentWatcher = nullptr;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// A hung bus must not leave the question open for long; the palette decides meanwhile.
constexpr int portalTimeoutMilliseconds = 3000;

// Read answers a variant inside a variant; SettingChanged sends one level.
std::optional<unsigned> schemeFrom(QVariant value) {
    // Strips every QDBusVariant wrapper, so Read's two levels and the signal's one end up as the
    // same plain value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const unsigned scheme = value.toUInt(&ok);
    // A value that does not convert gives nullopt, which leaves the decision to the palette.
    if (!ok)
        return std::nullopt;
    return scheme;
}

} // namespace

AppearanceWatcher::AppearanceWatcher(QObject* parent) : QObject(parent), previous_(currentWatcher) {
    currentWatcher = this;
    // Without an application object the colour stays invalid and update() skips the palette layer.
    if (QGuiApplication::instance() != nullptr)
        platformWindow_ = QGuiApplication::palette().color(QPalette::Window);
    // The first resolution; since appearance_ starts as light, a signal is emitted only when the
    // result is dark.
    update();
}

AppearanceWatcher::~AppearanceWatcher() {
    // Only the current watcher restores its predecessor; for any other, currentWatcher is left as
    // it is.
    if (currentWatcher == this)
        currentWatcher = previous_;
}

AppearanceWatcher* AppearanceWatcher::current() {
    return currentWatcher;
}

Appearance AppearanceWatcher::currentAppearance() {
    return currentWatcher != nullptr ? currentWatcher->appearance() : Appearance::light;
}

bool AppearanceWatcher::watchPortal(QDBusConnection bus) {
    if (!bus.isConnected())
        return false;
    // The bus matches the slot's parameters by type name, so the name must be known before the first
    // message comes; and it looks the slot up by the exact text given, without the spaces formatting adds.
    qRegisterMetaType<QDBusVariant>();
    const QByteArray slot =
        QMetaObject::normalizedSignature(SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // A failed match is only logged; the single Read below still runs.
    const bool following = bus.connect(portalService, portalPath, portalInterface,
                                       QStringLiteral("SettingChanged"), this, slot.constData());
    if (!following)
        qWarning("Appearance changes of the desktop portal cannot be followed: %s",
                 qPrintable(bus.lastError().message()));
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // The watcher is parented to this object, so an answer that comes after this object is gone is
    // never handled.
    auto watcher =
        std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(read, portalTimeoutMilliseconds), this);
    connect(watcher.get(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // An error (no portal, or no answer within 3000 ms) keeps the stored scheme and the lower
        // layers.
        if (reply.isError())
            return;
        setPortalColorScheme(schemeFrom(reply.value()));
    });
    watcher.release(); // owned by this watcher; deletes itself once answered
    return following;
}

void AppearanceWatcher::portalSettingChanged(const QString& group, const QString& key,
                                             const QDBusVariant& value) {
    // Other settings in the group, and any other group, are ignored.
    if (group == appearanceGroup && key == colorSchemeKey)
        setPortalColorScheme(schemeFrom(value.variant()));
}

void AppearanceWatcher::setPortalColorScheme(std::optional<unsigned> scheme) {
    portalScheme_ = scheme;
    update();
}

void AppearanceWatcher::setPlatformWindowColor(const QColor& window) {
    platformWindow_ = window;
    update();
}

void AppearanceWatcher::forceAppearance(std::optional<Appearance> appearance) {
    forced_ = appearance;
    update();
}

// Scheme 1 gives dark, 2 gives light; 0, any other number or no answer falls through to the
// palette, where a window colour of #303030 (lightness 48, below 128) gives dark.
void AppearanceWatcher::update() {
    Appearance next = Appearance::light;
    if (forced_)
        next = *forced_;
    else if (portalScheme_ == 1U)
        next = Appearance::dark;
    else if (portalScheme_ == 2U)
        next = Appearance::light;
    else if (platformWindow_.isValid() && platformWindow_.lightness() < 128)
        next = Appearance::dark;
    // Unchanged results emit nothing, so setting the same layer twice is silent.
    if (next == appearance_)
        return;
    appearance_ = next;
    emit appearanceChanged(appearance_);
}

} // namespace quorvel
