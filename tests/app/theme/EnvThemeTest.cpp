#include "app/theme/EnvTheme.hpp"

#include "app/theme/AppearanceWatcher.hpp"
#include "app/theme/ApplicationTheme.hpp"
#include "app/theme/EnvDivider.hpp"

#include <QApplication>
#include <QDBusVariant>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quorvel {
namespace {

struct Expected {
    EnvColor role;
    std::array<float, 3> light;
    std::array<float, 3> dark;
};

const Expected colors[] = {
    {EnvColor::accent, {0.16F, 0.40F, 0.93F}, {0.42F, 0.63F, 1.0F}},
    {EnvColor::accentSoft, {0.90F, 0.94F, 1.0F}, {0.11F, 0.18F, 0.32F}},
    {EnvColor::canvas, {0.985F, 0.985F, 0.982F}, {0.075F, 0.08F, 0.088F}},
    {EnvColor::panel, {0.997F, 0.997F, 0.995F}, {0.105F, 0.112F, 0.122F}},
    {EnvColor::sidebar, {0.97F, 0.97F, 0.968F}, {0.12F, 0.126F, 0.136F}},
    {EnvColor::separator, {0.84F, 0.84F, 0.835F}, {0.265F, 0.28F, 0.30F}},
    {EnvColor::ink, {0.12F, 0.115F, 0.10F}, {0.93F, 0.95F, 0.94F}},
    {EnvColor::muted, {0.42F, 0.42F, 0.45F}, {0.66F, 0.70F, 0.68F}},
    {EnvColor::tableFill, {0.997F, 0.997F, 0.995F}, {0.085F, 0.105F, 0.105F}},
    {EnvColor::green, {0.18F, 0.64F, 0.37F}, {0.39F, 0.86F, 0.57F}},
    {EnvColor::orange, {0.96F, 0.47F, 0.10F}, {1.0F, 0.64F, 0.28F}},
    {EnvColor::red, {0.82F, 0.20F, 0.22F}, {1.0F, 0.44F, 0.46F}},
};

void expectColor(const QColor& actual, const std::array<float, 3>& rgb) {
    // QColor keeps 16 bits per component.
    EXPECT_NEAR(actual.redF(), rgb[0], 1e-4);
    EXPECT_NEAR(actual.greenF(), rgb[1], 1e-4);
    EXPECT_NEAR(actual.blueF(), rgb[2], 1e-4);
    EXPECT_EQ(actual.alphaF(), 1.0F);
}

TEST(EnvTheme, EveryColourHasItsLightAndDarkVariant) {
    for (const Expected& expected : colors) {
        SCOPED_TRACE(static_cast<int>(expected.role));
        expectColor(EnvTheme::color(expected.role, Appearance::light), expected.light);
        expectColor(EnvTheme::color(expected.role, Appearance::dark), expected.dark);
    }
}

TEST(EnvTheme, ColoursFollowTheCurrentWatcherAndAreLightWithoutOne) {
    ASSERT_EQ(AppearanceWatcher::current(), nullptr);
    expectColor(EnvTheme::color(EnvColor::ink), colors[6].light);
    {
        AppearanceWatcher watcher;
        watcher.forceAppearance(Appearance::dark);
        expectColor(EnvTheme::color(EnvColor::ink), colors[6].dark);
        watcher.forceAppearance(Appearance::light);
        expectColor(EnvTheme::color(EnvColor::ink), colors[6].light);
        watcher.forceAppearance(Appearance::dark);
    }
    expectColor(EnvTheme::color(EnvColor::ink), colors[6].light);
}

TEST(AppearanceWatcher, PortalThenPlatformPaletteThenLight) {
    const QColor lightWindow(239, 239, 239);
    const QColor darkWindow(42, 46, 50);
    struct Case {
        std::optional<unsigned> portal;
        QColor window;
        Appearance expected;
    };
    const Case cases[] = {
        {1U, lightWindow, Appearance::dark}, // the portal's preference wins over the palette
        {2U, darkWindow, Appearance::light},
        {0U, darkWindow, Appearance::dark},           // no preference: the palette decides
        {std::nullopt, darkWindow, Appearance::dark}, // no portal
        {std::nullopt, lightWindow, Appearance::light},
        {7U, lightWindow, Appearance::light},        // an unknown value is no preference
        {std::nullopt, QColor(), Appearance::light}, // nothing known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portal.value_or(99));
        AppearanceWatcher watcher;
        watcher.setPlatformWindowColor(c.window);
        watcher.setPortalColorScheme(c.portal);
        EXPECT_EQ(watcher.appearance(), c.expected);
    }
}

TEST(AppearanceWatcher, SignalsEachChangeOnceAndForcingOverridesTheDesktop) {
    AppearanceWatcher watcher;
    watcher.setPlatformWindowColor(QColor(239, 239, 239));
    QSignalSpy changes(&watcher, &AppearanceWatcher::appearanceChanged);

    watcher.setPortalColorScheme(1U);
    watcher.setPortalColorScheme(1U);
    watcher.setPlatformWindowColor(QColor(20, 20, 20));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<Appearance>(), Appearance::dark);

    watcher.forceAppearance(Appearance::light);
    EXPECT_EQ(watcher.appearance(), Appearance::light);
    watcher.setPortalColorScheme(1U);
    EXPECT_EQ(watcher.appearance(), Appearance::light);
    watcher.forceAppearance(std::nullopt);
    EXPECT_EQ(watcher.appearance(), Appearance::dark);
    EXPECT_EQ(changes.count(), 3);
}

TEST(AppearanceWatcher, FollowsThePortalsSettingChangedSignal) {
    AppearanceWatcher watcher;
    watcher.setPlatformWindowColor(QColor(239, 239, 239));
    const auto send = [&watcher](const QString& group, const QString& key, unsigned scheme) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&watcher, "portalSettingChanged", Q_ARG(QString, group),
                                              Q_ARG(QString, key),
                                              Q_ARG(QDBusVariant, QDBusVariant(scheme))));
    };
    send("org.freedesktop.appearance", "color-scheme", 1U);
    EXPECT_TRUE(watcher.isDark());
    send("org.freedesktop.appearance", "accent-color", 2U); // another key changes nothing
    EXPECT_TRUE(watcher.isDark());
    send("org.gnome.desktop.interface", "color-scheme", 2U);
    EXPECT_TRUE(watcher.isDark());
    send("org.freedesktop.appearance", "color-scheme", 2U);
    EXPECT_FALSE(watcher.isDark());
}

TEST(ApplicationTheme, PaletteAndIconVariantFollowTheAppearance) {
    QIcon::setThemeName("breeze");
    ApplicationTheme theme;
    const struct {
        Appearance appearance;
        const char* iconTheme;
    } steps[] = {
        {Appearance::dark, "breeze-dark"}, {Appearance::light, "breeze"}, {Appearance::dark, "breeze-dark"}};
    for (const auto& step : steps) {
        theme.watcher().forceAppearance(step.appearance);
        QApplication::processEvents(); // the theme applies a change on the next turn
        const QPalette palette = QApplication::palette();
        EXPECT_EQ(palette.color(QPalette::Window), EnvTheme::color(EnvColor::canvas, step.appearance));
        EXPECT_EQ(palette.color(QPalette::Base), EnvTheme::color(EnvColor::tableFill, step.appearance));
        EXPECT_EQ(palette.color(QPalette::Text), EnvTheme::color(EnvColor::ink, step.appearance));
        EXPECT_EQ(palette.color(QPalette::WindowText), EnvTheme::color(EnvColor::ink, step.appearance));
        EXPECT_EQ(palette.color(QPalette::PlaceholderText),
                  EnvTheme::color(EnvColor::muted, step.appearance));
        EXPECT_EQ(palette.color(QPalette::Highlight), EnvTheme::color(EnvColor::accent, step.appearance));
        EXPECT_EQ(QIcon::themeName(), step.iconTheme);
    }
    // A widget made now draws in the current palette, not in the one of its creation.
    QWidget widget;
    EXPECT_EQ(widget.palette().color(QPalette::Window), EnvTheme::color(EnvColor::canvas, Appearance::dark));
}

TEST(ApplicationTheme, ThePlatformPaletteDecidesWithoutAPortal) {
    ApplicationTheme theme;
    // The offscreen platform offers a light palette: the theme starts light.
    EXPECT_EQ(theme.watcher().appearance(), Appearance::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              EnvTheme::color(EnvColor::canvas, Appearance::light));
}

TEST(ApplicationTheme, ADarkPlatformPaletteTurnsTheThemeDark) {
    ApplicationTheme theme;
    ASSERT_EQ(theme.watcher().appearance(), Appearance::light);
    // What Qt hands the style when the desktop's own palette changes, here to a dark one.
    QPalette platform(QColor(60, 60, 60), QColor(42, 46, 50));
    QApplication::style()->polish(platform);
    EXPECT_EQ(theme.watcher().appearance(), Appearance::dark);
    // The style hands back the theme's palette in place of the platform's.
    EXPECT_EQ(platform.color(QPalette::Window), EnvTheme::color(EnvColor::canvas, Appearance::dark));
    EXPECT_EQ(platform.color(QPalette::Text), EnvTheme::color(EnvColor::ink, Appearance::dark));
}

// The divider's pixel over a known background: the separator at half opacity.
QColor dividerPixel(EnvDivider::Axis axis) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette background = host.palette();
    background.setColor(QPalette::Window, EnvTheme::color(EnvColor::canvas));
    host.setPalette(background);
    auto* layout = std::make_unique<QVBoxLayout>(&host).release();
    layout->setContentsMargins(0, 0, 0, 0);
    auto* divider = std::make_unique<EnvDivider>(axis, &host).release();
    layout->addWidget(divider);
    host.resize(40, 40);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(axis == EnvDivider::Axis::horizontal ? divider->height() : divider->width(), 1);
    EXPECT_EQ(axis == EnvDivider::Axis::horizontal ? divider->width() : divider->height(), 40);
    const QPoint inside = divider->geometry().center();
    return host.grab().toImage().pixelColor(inside);
}

TEST(EnvDivider, IsOnePixelOfHalfOpaqueSeparatorInEitherAppearance) {
    AppearanceWatcher watcher;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        watcher.forceAppearance(appearance);
        const QColor separator = EnvTheme::color(EnvColor::separator);
        const QColor canvas = EnvTheme::color(EnvColor::canvas);
        for (EnvDivider::Axis axis : {EnvDivider::Axis::horizontal, EnvDivider::Axis::vertical}) {
            const QColor pixel = dividerPixel(axis);
            EXPECT_NEAR(pixel.redF(), (separator.redF() + canvas.redF()) / 2, 0.01);
            EXPECT_NEAR(pixel.greenF(), (separator.greenF() + canvas.greenF()) / 2, 0.01);
            EXPECT_NEAR(pixel.blueF(), (separator.blueF() + canvas.blueF()) / 2, 0.01);
        }
    }
}

} // namespace
} // namespace quorvel
