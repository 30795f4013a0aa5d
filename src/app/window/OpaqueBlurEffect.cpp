#include "app/window/OpaqueBlurEffect.hpp"

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvel {

namespace {

// Three box passes come close to a Gaussian. A blur radius spans about two standard deviations, and three
// boxes of width w give a deviation of sqrt((w² - 1) / 4).
constexpr int passes = 3;

int boxHalfWidth(int radius) {
    const double deviation = radius / 2.0;
    const double width = std::sqrt(4 * deviation * deviation + 1);
    return std::max(1, int(std::lround((width - 1) / 2)));
}

// Each pixel as three integer channels side by side, so that a pass adds and subtracts plain numbers.
struct Channels {
    int width;
    int height;
    std::vector<std::uint16_t> values; // r, g, b of each pixel, row after row

    std::uint16_t* row(int y) { return values.data() + std::size_t(y) * std::size_t(width) * 3; }
};

// Each value becomes the mean of the 2·half+1 values around it along a row, the row's end values standing
// in for everything past its ends.
void blurRows(Channels& channels, int half) {
    const int width = channels.width;
    const std::uint32_t scale = (1U << 16) / std::uint32_t(2 * half + 1);
    std::vector<std::uint16_t> line(std::size_t(width) * 3);
    for (int y = 0; y < channels.height; ++y) {
        std::uint16_t* row = channels.row(y);
        std::copy(row, row + line.size(), line.begin());
        for (int c = 0; c < 3; ++c) {
            const auto at = [&](int x) {
                return std::uint32_t(line[std::size_t(std::clamp(x, 0, width - 1)) * 3 + c]);
            };
            std::uint32_t sum = 0;
            for (int x = -half; x <= half; ++x)
                sum += at(x);
            for (int x = 0; x < width; ++x) {
                row[std::size_t(x) * 3 + c] = std::uint16_t((sum * scale + (1U << 15)) >> 16);
                sum += at(x + half + 1);
                sum -= at(x - half);
            }
        }
    }
}

// The same along the columns, a whole row at a time so that memory is read in order.
void blurColumns(Channels& channels, int half) {
    const int height = channels.height;
    const std::size_t span = std::size_t(channels.width) * 3;
    const std::uint32_t scale = (1U << 16) / std::uint32_t(2 * half + 1);
    const Channels source = channels;
    const auto row = [&](int y) {
        return source.values.data() + std::size_t(std::clamp(y, 0, height - 1)) * span;
    };
    std::vector<std::uint32_t> sums(span, 0);
    for (int y = -half; y <= half; ++y) {
        const std::uint16_t* in = row(y);
        for (std::size_t i = 0; i < span; ++i)
            sums[i] += in[i];
    }
    for (int y = 0; y < height; ++y) {
        std::uint16_t* out = channels.row(y);
        const std::uint16_t* entering = row(y + half + 1);
        const std::uint16_t* leaving = row(y - half);
        for (std::size_t i = 0; i < span; ++i) {
            out[i] = std::uint16_t((sums[i] * scale + (1U << 15)) >> 16);
            sums[i] += entering[i];
            sums[i] -= leaving[i];
        }
    }
}

} // namespace

OpaqueBlurEffect::OpaqueBlurEffect(QWidget& target, int radius) : target_(&target), radius_(radius) {}

QImage OpaqueBlurEffect::blurred(const QImage& image, int radius, const QColor& background) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Channels channels{source.width(), source.height(), {}};
    channels.values.resize(std::size_t(channels.width) * std::size_t(channels.height) * 3);
    const QRgb under = background.rgb();
    // Premultiplied pixels over an opaque colour: what shows through is the colour times the missing alpha.
    for (int y = 0; y < channels.height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::uint16_t* out = channels.row(y);
        for (int x = 0; x < channels.width; ++x) {
            const QRgb pixel = in[x];
            const int rest = 255 - qAlpha(pixel);
            out[x * 3] = std::uint16_t(qRed(pixel) + (qRed(under) * rest + 127) / 255);
            out[x * 3 + 1] = std::uint16_t(qGreen(pixel) + (qGreen(under) * rest + 127) / 255);
            out[x * 3 + 2] = std::uint16_t(qBlue(pixel) + (qBlue(under) * rest + 127) / 255);
        }
    }
    if (radius > 0 && channels.width > 0 && channels.height > 0) {
        const int half = boxHalfWidth(radius);
        for (int pass = 0; pass < passes; ++pass)
            blurRows(channels, half);
        for (int pass = 0; pass < passes; ++pass)
            blurColumns(channels, half);
    }
    QImage result(channels.width, channels.height, QImage::Format_RGB32);
    for (int y = 0; y < channels.height; ++y) {
        const std::uint16_t* in = channels.row(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < channels.width; ++x)
            out[x] = qRgb(std::min<int>(in[x * 3], 255), std::min<int>(in[x * 3 + 1], 255),
                          std::min<int>(in[x * 3 + 2], 255));
    }
    return result;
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
