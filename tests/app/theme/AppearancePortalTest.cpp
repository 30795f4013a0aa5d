#include "app/AppTestSupport.hpp"
#include "app/theme/AppearanceWatcher.hpp"
#include "app/theme/ApplicationTheme.hpp"
#include "app/theme/EnvTheme.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop portal's settings as a desktop offers them: Read answers the colour scheme, and a switch
// sends SettingChanged.
class StandInPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    StandInPortal(QDBusConnection bus, unsigned scheme) : bus_(std::move(bus)), scheme_(scheme) {}

    void setColorScheme(unsigned scheme) { send(QStringLiteral("org.freedesktop.appearance"), scheme); }
    // A setting of another group, with the same key, that the watcher must not take for the scheme.
    void send(const QString& group, unsigned scheme) {
        if (group == QStringLiteral("org.freedesktop.appearance"))
            scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalInterface, "SettingChanged");
        signal << group << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(scheme));
        bus_.send(signal);
    }

public slots:
    // Read answers a variant inside a variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        (void)group, (void)key;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }

private:
    QDBusConnection bus_;
    unsigned scheme_;
};

// A session bus of the test's own, with the stand-in portal on one connection and the watcher on another.
class AppearancePortal : public ::testing::Test {
protected:
    void SetUp() override {
        daemon_.start("dbus-daemon",
                      {"--config-file=" QUORVEL_TEST_BUS_CONFIG, "--nofork", "--print-address"});
        ASSERT_TRUE(daemon_.waitForStarted()) << "dbus-daemon is missing";
        ASSERT_TRUE(spinUntil([&] { return daemon_.canReadLine(); }));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        portalBus_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "test-portal"));
        appBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "test-app"));
        ASSERT_TRUE(portalBus_->isConnected() && appBus_->isConnected());
        portal_ = std::make_unique<StandInPortal>(*portalBus_, 2U);
        ASSERT_TRUE(portalBus_->registerObject(portalPath, portal_.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus_->registerService(portalService));
    }

    void TearDown() override {
        portal_.reset();
        portalBus_.reset();
        appBus_.reset();
        QDBusConnection::disconnectFromBus("test-portal");
        QDBusConnection::disconnectFromBus("test-app");
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> portalBus_;
    std::unique_ptr<QDBusConnection> appBus_;
    std::unique_ptr<StandInPortal> portal_;
};

TEST_F(AppearancePortal, ALightDarkSwitchOfTheDesktopReachesTheWatcher) {
    AppearanceWatcher watcher;
    watcher.setPlatformWindowColor(QColor(20, 20, 20)); // the palette says dark, the portal light
    ASSERT_TRUE(watcher.watchPortal(*appBus_));
    ASSERT_TRUE(spinUntil([&] { return !watcher.isDark(); })) << "the portal's answer decides";

    QSignalSpy changes(&watcher, &AppearanceWatcher::appearanceChanged);
    // Signals come in order: were the other group's setting taken for the scheme, this would switch three
    // times.
    portal_->send(QStringLiteral("org.freedesktop.other"), 1U);
    portal_->setColorScheme(2U);
    portal_->setColorScheme(1U);
    ASSERT_TRUE(spinUntil([&] { return watcher.isDark(); })) << "the switch to dark was not seen";
    EXPECT_EQ(changes.count(), 1);
    portal_->setColorScheme(2U);
    ASSERT_TRUE(spinUntil([&] { return !watcher.isDark(); })) << "the switch to light was not seen";
    portal_->setColorScheme(0U); // no preference: the palette decides again
    ASSERT_TRUE(spinUntil([&] { return watcher.isDark(); }));
}

// Through the application's theme to a shown window's palette, as the user sees the switch.
TEST_F(AppearancePortal, TheSwitchReachesAShownWindow) {
    ApplicationTheme theme;
    ASSERT_TRUE(theme.watcher().watchPortal(*appBus_));
    QWidget window;
    window.show();
    const auto windowColor = [&] { return window.palette().color(QPalette::Window); };
    ASSERT_TRUE(
        spinUntil([&] { return windowColor() == EnvTheme::color(EnvColor::canvas, Appearance::light); }));
    portal_->setColorScheme(1U);
    EXPECT_TRUE(
        spinUntil([&] { return windowColor() == EnvTheme::color(EnvColor::canvas, Appearance::dark); }));
    portal_->setColorScheme(2U);
    EXPECT_TRUE(
        spinUntil([&] { return windowColor() == EnvTheme::color(EnvColor::canvas, Appearance::light); }));
}

TEST_F(AppearancePortal, WithoutABusNothingIsFollowed) {
    AppearanceWatcher watcher;
    EXPECT_FALSE(watcher.watchPortal(QDBusConnection(QStringLiteral("no-such-connection"))));
    EXPECT_FALSE(watcher.isDark());
}

} // namespace
} // namespace quorvel::testing

#include "AppearancePortalTest.moc"
