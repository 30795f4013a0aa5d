/*
 * Shows one symbol's icon in a centred square no larger than side_. setSymbol rebuilds the icon
 * and sets the "symbol" property; setSide calls updateGeometry because sizeHint reads side_, so
 * layouts ask again.
 */
#include "app/theme/SymbolView.hpp"

#include <QPainter>

namespace quorvel {

SymbolView::SymbolView(std::string_view symbol, std::optional<Symbols::Tint> tint, int side, QWidget* parent)
    : QWidget(parent), side_(side) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSymbol(symbol, tint);
}

void SymbolView::setSymbol(std::string_view symbol, std::optional<Symbols::Tint> tint) {
    icon_ = tint ? Symbols::tinted(symbol, *tint) : Symbols::icon(symbol);
    symbol_ = std::string(symbol);
    Symbols::mark(*this, symbol);
    update();
}

void SymbolView::setSide(int side) {
    side_ = side;
    updateGeometry();
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The square shrinks to the smaller widget dimension: side 16 in a 30x12 widget draws a
    // 12-pixel square at (9, 0).
    const int side = qMin(qMin(width(), height()), side_);
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    // A disabled widget asks for the Disabled mode, which for a bundled drawing is its tint at 35%
    // of its alpha.
    icon_.paint(&painter, box, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

} // namespace quorvel
