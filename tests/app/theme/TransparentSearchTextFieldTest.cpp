#include "app/theme/TransparentSearchTextField.hpp"

#include "app/theme/FocusState.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel {
namespace {

// A shown, active window with two search fields and one ordinary line edit.
class SearchFields : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = std::make_unique<QVBoxLayout>(&window).release();
        vaults = std::make_unique<TransparentSearchTextField>(SearchFocusField::vaultSearch, focus, &window)
                     .release();
        filter =
            std::make_unique<TransparentSearchTextField>(SearchFocusField::variableFilter, focus, &window)
                .release();
        other = std::make_unique<QLineEdit>(&window).release();
        layout->addWidget(vaults);
        layout->addWidget(filter);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Activation hands the focus to the first field a little later; let that happen first.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
        other->setFocus();
        QApplication::processEvents();
    }

    FocusState focus;
    QWidget window;
    TransparentSearchTextField* vaults = nullptr;
    TransparentSearchTextField* filter = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SearchFields, TypingReportsEveryKeystrokeAndBoundTextIsWrittenOnlyWhenItDiffers) {
    QSignalSpy edits(filter, &QLineEdit::textEdited);
    filter->setFocus();
    QTest::keyClicks(filter, "abc");
    ASSERT_EQ(edits.count(), 3);
    EXPECT_EQ(edits.at(2).at(0).toString(), "abc");

    filter->setCursorPosition(1);
    filter->setBoundText("abc"); // the same text: the cursor stays where the user put it
    EXPECT_EQ(filter->cursorPosition(), 1);
    filter->setBoundText(""); // cleared from outside
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(edits.count(), 3); // programmatic changes are no user edits

    filter->setPlaceholder("Filter variables...");
    EXPECT_EQ(filter->placeholderText(), "Filter variables...");
    QSignalSpy repaints(filter, &QLineEdit::textChanged);
    filter->setPlaceholder("Filter variables...");
    EXPECT_EQ(repaints.count(), 0);
}

TEST_F(SearchFields, NamingAFieldGivesItTheFocusOneTurnLater) {
    other->setFocus();
    focus.setField(SearchFocusField::variableFilter);
    EXPECT_FALSE(filter->hasFocus()); // not at once
    QApplication::processEvents();
    EXPECT_TRUE(filter->hasFocus());
    EXPECT_EQ(focus.field(), SearchFocusField::variableFilter);

    // Asking again while it is edited changes nothing: text and cursor stay.
    QTest::keyClicks(filter, "db");
    filter->setCursorPosition(1);
    focus.setField(SearchFocusField::variableFilter);
    QApplication::processEvents();
    EXPECT_TRUE(filter->hasFocus());
    EXPECT_EQ(filter->cursorPosition(), 1);

    focus.setField(SearchFocusField::vaultSearch);
    QApplication::processEvents();
    EXPECT_TRUE(vaults->hasFocus());
}

TEST_F(SearchFields, AHiddenFieldDoesNotTakeTheFocus) {
    other->setFocus();
    filter->hide();
    focus.setField(SearchFocusField::variableFilter);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    // Shown again, the window asks the field to follow the state.
    filter->show();
    filter->followFocusState();
    QApplication::processEvents();
    EXPECT_TRUE(filter->hasFocus());
}

TEST_F(SearchFields, BeginningToEditNamesTheFieldAndEndingClearsOnlyItsOwnClaim) {
    vaults->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focus.field(), SearchFocusField::vaultSearch);
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focus.field(), std::nullopt);

    vaults->setFocus(Qt::MouseFocusReason);
    focus.setField(SearchFocusField::variableFilter); // another field is asked for before this one ends
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focus.field(), SearchFocusField::variableFilter);
}

TEST_F(SearchFields, SwitchingWindowsOrOpeningAMenuKeepsTheFocusState) {
    vaults->setFocus(Qt::MouseFocusReason);
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(vaults, &out);
        EXPECT_EQ(focus.field(), SearchFocusField::vaultSearch);
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(vaults, &out);
    EXPECT_EQ(focus.field(), std::nullopt);
}

// The field shows the box it sits in, also when that box is painted by a style sheet, as the window's are.
TEST(TransparentSearchTextField, IsBorderlessAndShowsTheBoxBehindIt) {
    FocusState focus;
    QFrame box;
    box.setObjectName("searchBox");
    box.setStyleSheet(QStringLiteral("#searchBox { background: #ff0000; }"));
    auto* layout = std::make_unique<QVBoxLayout>(&box).release();
    auto* field =
        std::make_unique<TransparentSearchTextField>(SearchFocusField::allVariableSearch, focus, &box)
            .release();
    layout->addWidget(field);
    box.resize(240, 48);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    EXPECT_FALSE(field->hasFrame());
    EXPECT_EQ(field->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    const QImage shown = box.grab().toImage();
    // Right of the (empty) text, where only the background is painted.
    const QPoint inside = field->geometry().center() + QPoint(field->width() / 4, 0);
    EXPECT_EQ(shown.pixelColor(inside * shown.devicePixelRatio()).name().toStdString(), "#ff0000");
}

} // namespace
} // namespace quorvel
