/*
 * Sizes a QStackedWidget by its current page alone. Both size hints read the front page, and each
 * page change asks the layout to query them again.
 */
#include "app/widgets/PageStack.hpp"

namespace quorvel {

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {
    // updateGeometry tells the enclosing layout that the hints changed. Without it, the layout
    // keeps the old page's size after a switch.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize PageStack::sizeHint() const {
    const QWidget* page = currentWidget();
    return page ? page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize())
                : QStackedWidget::sizeHint();
}

QSize PageStack::minimumSizeHint() const {
    const QWidget* page = currentWidget();
    if (page == nullptr)
        return QStackedWidget::minimumSizeHint();
    // An explicit minimum wins over the page's own hint, as in any layout.
    QSize minimum = page->minimumSizeHint();
    // A minimum of 0 means none was set, so the page's hint keeps that dimension.
    if (page->minimumWidth() > 0)
        minimum.setWidth(page->minimumWidth());
    if (page->minimumHeight() > 0)
        minimum.setHeight(page->minimumHeight());
    return minimum.boundedTo(page->maximumSize());
}

} // namespace quorvel
