#include "app/window/VariableTableModel.hpp"
#include "app/window/WindowTestSupport.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTableView>
#include <QTest>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds copiedMarkerDuration = 1200ms;
const QString bullet(QChar(0x2022));

// The variable table driven from the keyboard alone, over the seeded vault "alpha" (API_KEY, DB_URL).
class VariableTableKeyboardTest : public WindowFixture {
protected:
    void SetUp() override {
        ids = seed();
        open();
        ASSERT_TRUE(waitUntilUnlocked());
        ASSERT_EQ(table()->model()->rowCount(), 2);
        QGuiApplication::clipboard()->clear();
    }

    QTableView* table() const { return find<QTableView>("variableTable"); }
    // Puts the keyboard's cursor on a cell, as the arrow keys do.
    void moveTo(int row, int column) {
        table()->setFocus();
        table()->setCurrentIndex(table()->model()->index(row, column));
        settle();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(table(), Qt::Key(key), modifiers);
        settle();
    }
    // Nothing of a row reached the system clipboard around the clearing one.
    void expectSystemClipboardUntouched() {
        EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(bullet))
            << QGuiApplication::clipboard()->text().toStdString();
    }

    Seeded ids;
};

TEST_F(VariableTableKeyboardTest, TabLeavesTheTableInsteadOfWalkingItsCells) {
    moveTo(0, VariableTableModel::keyColumn);
    ASSERT_EQ(window->focusWidget(), table());
    press(Qt::Key_Tab);
    EXPECT_NE(window->focusWidget(), table()) << "Tab stayed in the table";
    EXPECT_EQ(table()->currentIndex().column(), VariableTableModel::keyColumn);
}

// Return, Enter and Space on a value cell do what a click on it does: select, copy sensitively, say so,
// and show the copied marker for its time.
TEST_F(VariableTableKeyboardTest, PressingAValueCellCopiesItAsAClickDoes) {
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        model->setSelectedVariableID(ids.alphaFirst);
        settle();
        clipboard->copies.clear();
        moveTo(1, VariableTableModel::valueColumn);
        press(key);
        EXPECT_EQ(model->selectedVariableID(), ids.alphaSecond);
        ASSERT_EQ(clipboard->copies.size(), 1u);
        EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"alpha-secret-2", true}));
        EXPECT_EQ(model->status(), "Copied DB_URL to clipboard");
        EXPECT_EQ(window->windowState().hover.copiedVariableValueID, ids.alphaSecond);
        EXPECT_EQ(window->windowState().composer.editValue, "alpha-secret-2");
        delays->pass(copiedMarkerDuration);
        settle();
        EXPECT_FALSE(window->windowState().hover.copiedVariableValueID);
    }
    // On another cell these keys copy nothing.
    clipboard->copies.clear();
    moveTo(0, VariableTableModel::keyColumn);
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    EXPECT_TRUE(clipboard->copies.empty());
    expectSystemClipboardUntouched();
}

TEST_F(VariableTableKeyboardTest, CopyTakesTheValueSensitivelyOrTheKeyNeverTheBullets) {
    moveTo(1, VariableTableModel::valueColumn);
    press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(clipboard->copies.size(), 1u);
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"alpha-secret-2", true}));
    EXPECT_EQ(model->status(), "Copied DB_URL to clipboard");
    EXPECT_EQ(window->windowState().hover.copiedVariableValueID, ids.alphaSecond);
    expectSystemClipboardUntouched();

    moveTo(0, VariableTableModel::keyColumn);
    press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(clipboard->copies.size(), 2u);
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"API_KEY", false}));
    EXPECT_EQ(model->status(), "Copied key to clipboard");
    expectSystemClipboardUntouched();
}

} // namespace
} // namespace quorvel::testing
