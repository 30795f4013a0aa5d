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
        // The margins rounded up, or the last row or column of an odd size would stay out of view.
        const int width = std::min(wanted.width(), view.width());
        const int height = std::min(wanted.height(), view.height());
        area->ensureVisible(wanted.left() + width / 2, wanted.top() + height / 2, (width + 1) / 2,
                            (height + 1) / 2);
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
