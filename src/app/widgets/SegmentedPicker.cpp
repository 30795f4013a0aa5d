/*
 * Joins tool buttons into one segmented control. Each button is made checkable and tagged by its
 * position. It is added to an exclusive group, with its index as its id, and laid out edge to
 * edge. One style sheet, scoped to the picker's object name, draws the joined look for all of
 * them.
 */
#include "app/widgets/SegmentedPicker.hpp"

#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Style.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVariant>

namespace quorvel::segmentedPicker {

QButtonGroup& join(style::ThemedStyles& styles, QWidget& picker, const std::vector<QToolButton*>& segments) {
    auto* layout = makeOwned<QHBoxLayout>(&picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The cast makes the group take a plain QObject parent, and the picker owns and deletes it.
    auto* group = makeOwned<QButtonGroup>(static_cast<QObject*>(&picker));
    group->setExclusive(true);
    int index = 0;
    for (QToolButton* segment : segments) {
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Where it sits decides its corners and its left border; read by the style sheet below.
        const bool last = index == int(segments.size()) - 1;
        segment->setProperty("segment", index == 0 ? QStringLiteral("first")
                                        : last     ? QStringLiteral("last")
                                                   : QStringLiteral("middle"));
        // The id is the segment's position, so the group's checkedId() indexes `segments`; it is
        // -1 while none is checked.
        group->addButton(segment, index++);
        layout->addWidget(segment);
    }
    // The name is captured at join time: renaming the picker afterwards leaves the sheet scoped to
    // the old name.
    styles.sheet(&picker, [name = picker.objectName()] {
        using style::color;
        using style::css;
        const QString scope = QStringLiteral("QWidget#") + name + QStringLiteral(" QToolButton");
        return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; padding: 3px 8px; }"
                              "%1[segment=\"first\"] { border-top-left-radius: 6px; "
                              "border-bottom-left-radius: 6px; }"
                              "%1[segment=\"middle\"], %1[segment=\"last\"] { border-left: none; }"
                              "%1[segment=\"last\"] { border-top-right-radius: 6px; "
                              "border-bottom-right-radius: 6px; }"
                              "%1:checked { background: %5; color: %6; }")
            .arg(scope, css(color(EnvColor::panel)), css(color(EnvColor::ink)),
                 css(color(EnvColor::separator)), css(color(EnvColor::accentSoft)),
                 css(color(EnvColor::accent)));
    });
    return *group;
}

} // namespace quorvel::segmentedPicker
