/*
 * Switches a push button between its normal drawing and an icon-only drawing. setCompact flips the
 * flag and asks the layout to query sizeHint again, which then returns the icon-only or the titled
 * size. minimumSizeHint always reports the icon-only size, so a layout may shrink the button that
 * far. While compact, paintEvent draws the style's button with the text cleared, and event shows
 * the title as the tooltip.
 */
#include "app/widgets/CompactButton.hpp"

#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

namespace quorvel {

CompactButton::CompactButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    // A push button never shrinks below its hint; this one may, down to its icon.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void CompactButton::setCompact(bool compact) {
    if (compact_ == compact)
        return;
    compact_ = compact;
    updateGeometry();
    update();
}

QSize CompactButton::sizeHint() const {
    return compact_ ? iconOnlySizeHint() : titledSizeHint();
}

QSize CompactButton::minimumSizeHint() const {
    return iconOnlySizeHint();
}

QSize CompactButton::iconOnlySizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    const QSize contents =
        icon().isNull() ? QSize(fontMetrics().height(), fontMetrics().height()) : iconSize();
    const QSize size = style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
    // As high as with its title, so that a row keeps its height when it compacts.
    return {size.width(), std::max(size.height(), titledSizeHint().height())};
}

void CompactButton::paintEvent(QPaintEvent* event) {
    if (!compact_) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool CompactButton::event(QEvent* event) {
    // This applies only when the button has no tooltip of its own; otherwise QPushButton shows
    // that one as usual.
    if (event->type() == QEvent::ToolTip && compact_ && toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QPushButton::event(event);
}

} // namespace quorvel
