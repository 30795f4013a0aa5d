#include "app/widgets/Scrolling.hpp"

#include <QApplication>
#include <QScrollArea>
#include <algorithm>

namespace quorvel::scrolling {

void reveal(const QWidget& control) {
    // A control just shown (the edit box under "Edit Key") has its place once the scroll areas have sized
    // their content again, which they do on a posted layout request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The part still to show, in the coordinates of `shown`.
    const QWidget* shown = &control;
    QRect part = control.rect();
    for (QWidget* ancestor = control.parentWidget(); ancestor != nullptr && !part.isEmpty();
         ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        QWidget* content = area != nullptr ? area->widget() : nullptr;
        if (content == nullptr || !content->isAncestorOf(shown))
            continue;
        const QRect wanted(shown->mapTo(content, part.topLeft()), part.size());
        const QSize view = area->viewport()->size();
        const int halfWidth = std::min(wanted.width(), view.width()) / 2;
        const int halfHeight = std::min(wanted.height(), view.height()) / 2;
        area->ensureVisible(wanted.left() + halfWidth, wanted.top() + halfHeight, halfWidth, halfHeight);
        // What this area shows of it is what the next one out has to show.
        const QRect inView(content->mapFrom(area->viewport(), QPoint()), view);
        const QRect visible = wanted.intersected(inView);
        shown = area->viewport();
        part = QRect(content->mapTo(area->viewport(), visible.topLeft()), visible.size());
    }
}

void revealFocused(QScrollArea& area) {
    QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget*, QWidget* now) {
        if (now != nullptr && area.widget() != nullptr && area.widget()->isAncestorOf(now))
            reveal(*now);
    });
}

} // namespace quorvel::scrolling
