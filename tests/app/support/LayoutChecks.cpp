/*
 * Walks a widget tree and turns what is visibly wrong in its layout into one text line per fault,
 * and measures the empty band left below the lowest control. At each level only shown, non-window
 * children with a non-empty size take part. check() tests each such child's own content, its place
 * inside the parent and its overlap with later siblings, then recurses into it, so the root itself
 * is judged only as a parent.
 */
#include "app/support/LayoutChecks.hpp"

#include "app/widgets/ElidedLabel.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QSplitterHandle>
#include <QWidget>
#include <algorithm>

namespace quorvel::testing {

namespace {

// Class name, then the object name when set, e.g. "QLabel title".
std::string nameOf(const QWidget& widget) {
    const QString name = widget.objectName();
    return std::string(widget.metaObject()->className()) + (name.isEmpty() ? "" : " " + name.toStdString());
}

// Adds the geometry in parent coordinates, e.g. "QPushButton ok [10,200 80x24]".
std::string placeOf(const QWidget& widget) {
    const QRect r = widget.geometry();
    return nameOf(widget) + " [" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + "]";
}

// Child windows, hidden widgets and zero-sized ones are left out, as none of them takes room in
// the parent's layout.
std::vector<const QWidget*> shownChildren(const QWidget& parent) {
    std::vector<const QWidget*> children;
    for (const QObject* child : parent.children())
        if (const auto* widget = qobject_cast<const QWidget*>(child);
            widget != nullptr && !widget->isWindow() && widget->isVisible() && !widget->size().isEmpty())
            children.push_back(widget);
    return children;
}

// A scroll area's page may be larger than its viewport: that is what the scroll bars are for.
bool isScrolledPage(const QWidget& parent) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent.parentWidget());
    return area != nullptr && area->viewport() == &parent;
}

// A splitter's handle reaches over its neighbours, to be easier to grab, and draws only its line.
bool isSplitterHandle(const QWidget& widget) {
    return qobject_cast<const QSplitterHandle*>(&widget) != nullptr;
}

// Word-wrapped labels are skipped because their text may break into lines; the width compared is
// the contents rect, so margins and frame count against the text.
void checkOwnContent(const QWidget& widget, std::vector<std::string>& faults) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget);
        label != nullptr && !label->wordWrap() && !label->text().isEmpty()) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->contentsRect().width())
            faults.push_back(placeOf(widget) + " cuts its text \"" + label->text().toStdString() +
                             "\": " + std::to_string(needed) + " wide");
    }
    // For an elided label a cut text is a fault; otherwise its height for its current width must
    // fit in its height.
    if (const auto* label = qobject_cast<const ElidedLabel*>(&widget)) {
        if (label->elides())
            faults.push_back(placeOf(widget) + " cuts its text \"" + label->text().toStdString() +
                             "\" to \"" + label->shownText().toStdString() + "\"");
        else if (const int needed = label->heightForWidth(label->width()); needed > label->height())
            faults.push_back(placeOf(widget) + " is lower than its lines: " + std::to_string(needed) +
                             " high");
    }
    // A button narrower or lower than its minimumSizeHint in either direction is reported with
    // that hint.
    if (qobject_cast<const QAbstractButton*>(&widget) != nullptr) {
        const QSize smallest = widget.minimumSizeHint();
        if (widget.width() < smallest.width() || widget.height() < smallest.height())
            faults.push_back(placeOf(widget) + " is squeezed below its smallest size " +
                             std::to_string(smallest.width()) + "x" + std::to_string(smallest.height()));
    }
}

void check(const QWidget& parent, std::vector<std::string>& faults) {
    const std::vector<const QWidget*> children = shownChildren(parent);
    const bool scrolled = isScrolledPage(parent);
    // Pairs are tested only with j after i, so each overlap is reported once, not twice.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QWidget& child = *children[i];
        checkOwnContent(child, faults);
        // Pages inside a scroll area skip only this containment test; their children are still
        // checked for overlap and content.
        if (!scrolled && !parent.rect().contains(child.geometry()))
            faults.push_back(placeOf(child) + " reaches out of " + placeOf(parent));
        for (std::size_t j = i + 1; j < children.size(); ++j)
            if (child.geometry().intersects(children[j]->geometry()) && !isSplitterHandle(child) &&
                !isSplitterHandle(*children[j]))
                faults.push_back(placeOf(child) + " overlaps " + placeOf(*children[j]) + " in " +
                                 nameOf(parent));
        check(child, faults);
    }
}

} // namespace

std::vector<std::string> layoutFaults(const QWidget& root) {
    std::vector<std::string> faults;
    check(root, faults);
    return faults;
}

// Only leaf widgets count: a child with shown children of its own is searched instead, since a
// container's rectangle may reach lower than anything in it.
int emptyBandBelow(const QWidget& widget) {
    int lowest = 0;
    const auto visit = [&](const auto& self, const QWidget& parent) -> void {
        for (const QWidget* child : shownChildren(parent)) {
            const bool container = !shownChildren(*child).empty();
            if (container)
                self(self, *child);
            else
                lowest = std::max(lowest, child->mapTo(&widget, QPoint(0, child->height())).y());
        }
    };
    // Passing the lambda to itself lets it recurse without a std::function.
    visit(visit, widget);
    // The point just below each leaf is mapped into widget's coordinates, so with a height of 300
    // and the lowest leaf ending at 260 the band is 40; with no leaves at all it is the whole
    // height.
    return widget.height() - lowest;
}

} // namespace quorvel::testing
