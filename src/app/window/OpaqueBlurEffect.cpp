#include "app/window/OpaqueBlurEffect.hpp"

#include "app/widgets/ParentOwned.hpp"

#include <QColor>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

// Qt's blur fades towards transparency near its picture's edges, and its tail runs on for about three
// radii; a margin that wide keeps all of it outside what is kept.
int margin(int radius) {
    return 3 * radius;
}

// `image`, opaque, with `pad` pixels on every side that repeat its edge pixels.
QImage padded(const QImage& image, int pad) {
    const int width = image.width();
    const int height = image.height();
    QImage result(width + 2 * pad, height + 2 * pad, QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        const auto* in =
            reinterpret_cast<const QRgb*>(image.constScanLine(std::clamp(y - pad, 0, height - 1)));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        std::fill(out, out + pad, in[0]);
        std::copy(in, in + width, out + pad);
        std::fill(out + pad + width, out + result.width(), in[width - 1]);
    }
    return result;
}

} // namespace

OpaqueBlurEffect::OpaqueBlurEffect(QWidget& target, int radius) : target_(&target), radius_(radius) {}

QImage OpaqueBlurEffect::blurred(QImage image, int radius, const QColor& background) {
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    const QRgb under = background.rgb();
    // Premultiplied pixels over an opaque colour: what shows through is the colour times the missing alpha.
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            const int rest = 255 - qAlpha(pixel);
            if (rest != 0)
                row[x] = qRgb(qRed(pixel) + (qRed(under) * rest + 127) / 255,
                              qGreen(pixel) + (qGreen(under) * rest + 127) / 255,
                              qBlue(pixel) + (qBlue(under) * rest + 127) / 255);
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    if (radius <= 0 || image.isNull())
        return image;

    // Qt's image blur, reached through a scene: it is fast, and on an opaque picture whose edges go on
    // outward it has nothing transparent to fade towards.
    const int pad = margin(radius);
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(padded(image, pad)));
    auto* blur = makeOwned<QGraphicsBlurEffect>(static_cast<QObject*>(&scene));
    blur->setBlurRadius(radius);
    item->setGraphicsEffect(blur);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), QRectF(QRect(QPoint(pad, pad), image.size())));
    painter.end();
    return image;
}

void OpaqueBlurEffect::draw(QPainter* painter) {
    // Device pixels, so that the blur runs once at the screen's resolution and is drawn unscaled.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const QColor background = (target_ ? target_->palette() : QPalette()).color(QPalette::Window);
    if (cached_.isNull() || cachedSource_ != source.cacheKey() || cachedBackground_ != background.rgb()) {
        const qreal ratio = source.devicePixelRatio();
        cached_ = blurred(source.toImage(), qRound(radius_ * ratio), background);
        cached_.setDevicePixelRatio(ratio);
        cachedSource_ = source.cacheKey();
        cachedBackground_ = background.rgb();
    }
    const QTransform transform = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, cached_);
    painter->setWorldTransform(transform);
}

} // namespace quorvel
