#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QPointer>
#include <QRgb>

class QColor;
class QWidget;

namespace quorvel {

// A blur that stays opaque up to its widget's edges. Qt's own blur takes everything outside the widget for
// transparent and leaves light streaks along them; this one lays the widget on its palette's window colour,
// extends the edge pixels outward and blurs that.
class OpaqueBlurEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    // Blurs `target` by `radius` logical pixels; the colour under transparent parts is the Window role of
    // `target`'s palette at each paint, so the effect follows a change of appearance.
    OpaqueBlurEffect(QWidget& target, int radius);

    int blurRadius() const { return radius_; }

    // `image` laid on `background`, blurred by `radius` of its own pixels as if its edge pixels went on
    // outward: as large as `image`, and opaque.
    static QImage blurred(QImage image, int radius, const QColor& background);

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> target_;
    int radius_;
    // The last picture drawn, reused while neither the widget nor its colours change: the lock card's
    // repaints would otherwise blur the whole split view again.
    qint64 cachedSource_ = 0;
    QRgb cachedBackground_ = 0;
    QImage cached_;
};

} // namespace quorvel
