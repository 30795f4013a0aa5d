/*
 * Checks both screenshot functions against files in a temporary folder named by
 * QUORVEL_SCREENSHOT_DIR: the pictures exist with the expected colours and sizes, the desktop's
 * appearance and the window's size come back afterwards, and nothing is written when the variable
 * is unset.
 */
#include "app/support/Screenshots.hpp"

#include "app/theme/ApplicationTheme.hpp"
#include "app/theme/EnvTheme.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Screenshots, WritesALightAndADarkPictureAndPutsTheDesktopsAppearanceBack) {
    ApplicationTheme theme;
    testing::TemporaryDirectory folder;
    // A subfolder that does not exist yet, so saving must create it.
    testing::ScopedEnvironment target("QUORVEL_SCREENSHOT_DIR", (folder / "shots").string());
    QLabel label("Unlock Quorvel");
    // With its background filled, pixel (1, 1) shows the palette's Window colour, which the theme
    // sets to the canvas colour of the forced appearance.
    label.setAutoFillBackground(true);
    label.resize(200, 40);

    ASSERT_TRUE(saveScreenshot(label, "label").has_value());
    const QImage light((folder / "shots" / "label-light.png").c_str());
    const QImage dark((folder / "shots" / "label-dark.png").c_str());
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(light.pixel(1, 1), EnvTheme::color(EnvColor::canvas, Appearance::light).rgb());
    EXPECT_EQ(dark.pixel(1, 1), EnvTheme::color(EnvColor::canvas, Appearance::dark).rgb());
    // The dark pass must not linger: once the forced scope ends, the watcher and the palette are
    // back on light.
    EXPECT_EQ(theme.watcher().appearance(), Appearance::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              EnvTheme::color(EnvColor::canvas, Appearance::light));
}

TEST(Screenshots, TheWindowIsShotAtItsSmallestAndDefaultSizesAndAtTwiceThePixels) {
    ApplicationTheme theme;
    testing::TemporaryDirectory folder;
    testing::ScopedEnvironment target("QUORVEL_SCREENSHOT_DIR", folder.path().string());
    QLabel window("Quorvel");
    window.setMinimumSize(500, 300);
    window.resize(640, 480);
    window.show();

    ASSERT_TRUE(saveWindowScreenshots(window, "window").has_value());
    // The smallest shot takes the minimum size 500×300; the 2x shot renders 1180×760 at a pixel
    // ratio of 2, so its image holds 2360×1520 pixels.
    const std::vector<std::pair<const char*, QSize>> expected{{"window-smallest", {500, 300}},
                                                              {"window-default", {1180, 760}},
                                                              {"window-default-2x", {2360, 1520}}};
    for (const auto& [name, size] : expected)
        for (const char* appearance : {"-light.png", "-dark.png"}) {
            const std::string file = std::string(name) + appearance;
            const QImage image((folder / file).c_str());
            EXPECT_EQ(image.size(), size) << file;
        }
    // The 640×480 set before the shots.
    EXPECT_EQ(window.size(), QSize(640, 480));
}

TEST(Screenshots, DoNothingOutsideTheTestBuild) {
    testing::ScopedEnvironment target("QUORVEL_SCREENSHOT_DIR", nullptr);
    QLabel label("x");
    // No folder yields an empty result and no file.
    EXPECT_FALSE(saveScreenshot(label, "label").has_value());
}

} // namespace
} // namespace quorvel
