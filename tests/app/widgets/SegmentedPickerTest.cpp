#include "app/widgets/SegmentedPicker.hpp"

#include "app/support/Screenshots.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Style.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel {
namespace {

// The chosen segment stands out from the others in either appearance, however the style draws a checked
// button: a picker whose choice cannot be seen is a picker that cannot be read.
TEST(SegmentedPicker, TheChosenSegmentStandsOutInEitherAppearanceAndOnlyOneIsChosen) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const ScopedAppearance forced(appearance);
        style::ThemedStyles styles;
        QWidget picker;
        picker.setObjectName("picker");
        auto* first = makeOwned<QToolButton>(&picker);
        auto* second = makeOwned<QToolButton>(&picker);
        auto* third = makeOwned<QToolButton>(&picker);
        first->setText("One");
        second->setText("Two");
        third->setText("Three");
        QButtonGroup& group = segmentedPicker::join(styles, picker, {first, second, third});
        picker.resize(300, 28);
        picker.show();
        QApplication::processEvents();
        second->click();
        QApplication::processEvents();
        EXPECT_EQ(group.checkedButton(), second);
        EXPECT_FALSE(first->isChecked());
        EXPECT_EQ(group.id(third), 2);

        QImage image(picker.size(), QImage::Format_ARGB32);
        picker.render(&image);
        // Inside each segment, below its border and above its text.
        const auto fill = [&](const QToolButton* segment) {
            return image.pixelColor(segment->geometry().center().x(), segment->geometry().top() + 3);
        };
        EXPECT_GE(colorDistance(fill(second), fill(first)), 24)
            << "chosen " << fill(second).name().toStdString() << ", not chosen "
            << fill(first).name().toStdString();
        EXPECT_EQ(fill(first), fill(third));
    }
}

} // namespace
} // namespace quorvel
