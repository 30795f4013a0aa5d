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
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quorvel {
namespace {

// The WCAG contrast ratio of two opaque colours: 1 for the same luminance, 21 for black on white.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST(EnvTheme, TextAndAccentsStandOutOnEverySurfaceInBothAppearances) {
    const EnvColor surfaces[] = {EnvColor::canvas, EnvColor::panel, EnvColor::sidebar, EnvColor::tableFill};
    // Text as WCAG asks of body text, accents as it asks of controls and icons. Orange marks warnings
    // beside their text and is lighter than the rest on a light surface.
    const struct {
        EnvColor ink;
        double atLeast;
    } inks[] = {{EnvColor::ink, 4.5},   {EnvColor::muted, 4.5}, {EnvColor::accent, 3.0},
                {EnvColor::green, 3.0}, {EnvColor::red, 3.0},   {EnvColor::orange, 2.5}};
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const EnvColor surface : surfaces) {
            const QColor background = EnvTheme::color(surface, appearance);
            EXPECT_EQ(background.alphaF(), 1.0F);
            for (const auto& [ink, atLeast] : inks) {
                SCOPED_TRACE(::testing::Message() << "appearance " << int(appearance) << ", surface "
                                                  << int(surface) << ", ink " << int(ink));
                EXPECT_EQ(EnvTheme::color(ink, appearance).alphaF(), 1.0F);
                EXPECT_GE(contrast(EnvTheme::color(ink, appearance), background), atLeast);
            }
        }
        // A selected row keeps its text and its accent readable.
        const QColor selected = EnvTheme::color(EnvColor::accentSoft, appearance);
        EXPECT_GE(contrast(EnvTheme::color(EnvColor::ink, appearance), selected), 4.5);
        EXPECT_GE(contrast(EnvTheme::color(EnvColor::accent, appearance), selected), 3.0);
    }
    // Light is dark ink on a light canvas, dark the other way round.
    EXPECT_LT(EnvTheme::color(EnvColor::ink, Appearance::light).lightnessF(),
              EnvTheme::color(EnvColor::canvas, Appearance::light).lightnessF());
    EXPECT_GT(EnvTheme::color(EnvColor::ink, Appearance::dark).lightnessF(),
              EnvTheme::color(EnvColor::canvas, Appearance::dark).lightnessF());
}

TEST(EnvTheme, ColoursFollowTheCurrentWatcherAndAreLightWithoutOne) {
    const QColor light = EnvTheme::color(EnvColor::ink, Appearance::light);
    const QColor dark = EnvTheme::color(EnvColor::ink, Appearance::dark);
    ASSERT_NE(light, dark);
    ASSERT_EQ(AppearanceWatcher::current(), nullptr);
    EXPECT_EQ(EnvTheme::color(EnvColor::ink), light);
    {
        AppearanceWatcher watcher;
        watcher.forceAppearance(Appearance::dark);
        EXPECT_EQ(EnvTheme::color(EnvColor::ink), dark);
        watcher.forceAppearance(Appearance::light);
        EXPECT_EQ(EnvTheme::color(EnvColor::ink), light);
        watcher.forceAppearance(Appearance::dark);
    }
    EXPECT_EQ(EnvTheme::color(EnvColor::ink), light);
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
