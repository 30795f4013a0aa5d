/*
 * Fixes the divider's thickness at one pixel across its axis and lets it stretch along it, then on
 * each paint fills the whole rect with the separator colour at half alpha, read at paint time so
 * it follows the appearance.
 */
#include "app/theme/EnvDivider.hpp"

#include "app/theme/EnvTheme.hpp"

#include <QPainter>

namespace quorvel {

EnvDivider::EnvDivider(Axis axis, QWidget* parent) : QWidget(parent), axis_(axis) {
    if (axis_ == Axis::horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void EnvDivider::paintEvent(QPaintEvent*) {
    QColor line = EnvTheme::color(EnvColor::separator);
    line.setAlphaF(0.5F);
    QPainter(this).fillRect(rect(), line);
}

} // namespace quorvel
