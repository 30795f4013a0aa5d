#include "app/theme/EnvFont.hpp"

#include <QApplication>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(EnvFont, StylesAreSizedFromTheApplicationFont) {
    QFont base = QApplication::font();
    base.setPointSizeF(10);
    QApplication::setFont(base);
    const struct {
        TextStyle style;
        qreal points;
    } sizes[] = {{TextStyle::caption, 9},    {TextStyle::body, 10},   {TextStyle::headline, 10},
                 {TextStyle::title3, 12},    {TextStyle::title2, 14}, {TextStyle::title, 19},
                 {TextStyle::largeTitle, 23}};
    for (const auto& expected : sizes)
        EXPECT_EQ(EnvFont::font(expected.style).pointSizeF(), expected.points)
            << static_cast<int>(expected.style);
    EXPECT_TRUE(EnvFont::font(TextStyle::headline).bold());
    EXPECT_FALSE(EnvFont::font(TextStyle::largeTitle).bold());
    EXPECT_TRUE(EnvFont::font(TextStyle::largeTitle, true).bold());
    EXPECT_EQ(EnvFont::monospaced(TextStyle::caption).pointSizeF(), 9);
    EXPECT_EQ(EnvFont::ofPixelSize(52, QFont::DemiBold).pixelSize(), 52);

    base.setPointSizeF(14); // a caption is three points smaller, but never below nine
    QApplication::setFont(base);
    EXPECT_EQ(EnvFont::font(TextStyle::caption).pointSizeF(), 11);
}

} // namespace
} // namespace quorvel
