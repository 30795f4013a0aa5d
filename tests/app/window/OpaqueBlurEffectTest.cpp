#include "app/window/OpaqueBlurEffect.hpp"

#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel::testing {
namespace {

const QColor backdrop(20, 22, 25);

QImage filled(QColor color) {
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Qt's blur rounds down by a level or two.
bool near(QRgb pixel, QColor color) {
    const auto close = [](int a, int b) { return std::abs(a - b) <= 3; };
    return qAlpha(pixel) == 255 && close(qRed(pixel), color.red()) && close(qGreen(pixel), color.green()) &&
           close(qBlue(pixel), color.blue());
}

bool everyPixelIs(const QImage& image, QColor color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixel(x, y), color))
                return false;
    return true;
}

TEST(OpaqueBlurEffect, AnEvenPictureStaysEvenUpToItsEdges) {
    // What no content covers shows the backdrop, and a flat colour keeps its shade up to the edges: the
    // pixels past them are taken for the edge pixels, never for transparent ones.
    EXPECT_TRUE(everyPixelIs(OpaqueBlurEffect::blurred(filled(Qt::transparent), 10, backdrop), backdrop));
    EXPECT_TRUE(everyPixelIs(OpaqueBlurEffect::blurred(filled(Qt::white), 10, backdrop), Qt::white));
    // Half transparent white over the backdrop: the blend, everywhere.
    const QImage blend = OpaqueBlurEffect::blurred(filled(QColor(255, 255, 255, 128)), 10, backdrop);
    EXPECT_TRUE(everyPixelIs(blend, QColor(138, 139, 140)));
    EXPECT_EQ(blend.size(), QSize(40, 30));
}

TEST(OpaqueBlurEffect, ASharpLineSpreadsEvenlyToBothSides) {
    QImage image = filled(Qt::black);
    QPainter(&image).fillRect(QRect(19, 0, 2, 30), Qt::white);
    const QImage blurred = OpaqueBlurEffect::blurred(image, 10, backdrop);
    const auto grey = [&](int x) { return qGray(blurred.pixel(x, 15)); };
    EXPECT_LT(grey(19), 255);
    EXPECT_GT(grey(24), 0);
    EXPECT_NEAR(grey(17), grey(22), 3);
    EXPECT_EQ(grey(0), 0);
    // No blur at all leaves the picture as it was.
    EXPECT_EQ(OpaqueBlurEffect::blurred(image, 0, backdrop), image.convertToFormat(QImage::Format_RGB32));
}

// A widget that paints only a white stripe down its middle and leaves the rest transparent.
class Stripe : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(28, 0, 4, height()), Qt::white); }
};

QImage render(QWidget& widget, qreal ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

TEST(OpaqueBlurEffect, BlursAtTheDevicePixelRatioOverThePalettesWindowColour) {
    // As in the window, the blurred widget inherits its colours from the one it sits in.
    QWidget host;
    host.resize(60, 40);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, backdrop);
    host.setPalette(palette);
    Stripe stripe(&host);
    stripe.resize(host.size());
    stripe.setGraphicsEffect(std::make_unique<OpaqueBlurEffect>(stripe, 10).release());

    const QImage single = render(host, 1);
    const QImage twice = render(host, 2);
    ASSERT_EQ(twice.size(), QSize(120, 80));
    for (int y = 0; y < twice.height(); ++y)
        for (int x = 0; x < twice.width(); ++x)
            ASSERT_EQ(qAlpha(twice.pixel(x, y)), 255) << x << ", " << y;
    EXPECT_TRUE(near(twice.pixel(0, 0), backdrop));
    EXPECT_TRUE(near(twice.pixel(119, 79), backdrop));
    // The same spread in logical pixels at either ratio: four pixels beside the stripe, as light at both.
    const int nearSingle = qGray(single.pixel(24, 20));
    const int nearTwice = qGray(twice.pixel(48, 40));
    EXPECT_GT(nearSingle, qGray(backdrop.rgb()) + 10);
    EXPECT_NEAR(nearTwice, nearSingle, 6);

    // A new appearance paints over its own window colour.
    palette.setColor(QPalette::Window, QColor(240, 240, 238));
    host.setPalette(palette);
    EXPECT_TRUE(near(render(host, 2).pixel(0, 0), QColor(240, 240, 238)));
}

} // namespace
} // namespace quorvel::testing
