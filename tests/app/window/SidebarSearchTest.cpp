/*
 * Tests choosing a hit of the all-variable search from the keyboard and with the mouse. SetUp
 * focuses the search field through the model, waits for the focus to land, types "_" and checks
 * for two hits. It then clears the selection, so each test starts with nothing chosen. The first
 * test reaches the list with Tab from the exclude field and chooses a hit with a key. The second
 * clicks a hit and checks that typing still goes into the query.
 */
#include "app/theme/FocusState.hpp"
#include "app/window/WindowTestSupport.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace quorvel::testing {
namespace {

// The all-variable search shown with the query "_", which finds API_KEY and DB_URL in "alpha".
class SidebarSearchTest : public WindowFixture {
protected:
    void SetUp() override {
        ids = seed();
        open();
        ASSERT_TRUE(waitUntilUnlocked());
        // Focus is requested through the model, not with setFocus, and it arrives only after a
        // render. So the test settles first, then spins until the field has it.
        model->requestSearchFocus(SearchFocusField::allVariableSearch);
        settle();
        query = find<QLineEdit>("allVariableSearchField");
        ASSERT_TRUE(spinUntil([&] { return query->hasFocus(); }));
        QTest::keyClicks(query, "_");
        settle();
        hits = find<QListView>("allVariableResultsList");
        ASSERT_EQ(hits->model()->rowCount(), 2);
        model->setSelectedVariableID(std::nullopt);
        settle();
    }

    Seeded ids;
    QLineEdit* query = nullptr;
    QListView* hits = nullptr;
};

TEST_F(SidebarSearchTest, HitsAreReachedWithTabAndChosenWithReturnOrSpace) {
    struct Case {
        const char* name;
        int downs;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Uuid chosen;
    };
    const std::vector<Case> cases{
        {"Return on the first hit", 0, Qt::Key_Return, Qt::NoModifier, ids.alphaFirst},
        {"Space on the second hit", 1, Qt::Key_Space, Qt::NoModifier, ids.alphaSecond},
        {"keypad Enter on the second hit", 1, Qt::Key_Enter, Qt::KeypadModifier, ids.alphaSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSelectedVariableID(std::nullopt);
        // Each case starts with no current row, the place Tab lands on. From there, zero Downs
        // choose the first hit (API_KEY) and one Down the second (DB_URL).
        hits->setCurrentIndex({});
        auto* exclude = find<QLineEdit>("allVariableExcludeField");
        exclude->setFocus();
        ASSERT_TRUE(spinUntil([&] { return exclude->hasFocus(); }));
        // Tab from the exclude field must move focus into the results list. The next line fails
        // the case if the tab order skips the list.
        QTest::keyClick(exclude, Qt::Key_Tab);
        ASSERT_TRUE(spinUntil([&] { return hits->hasFocus(); }));
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(hits, Qt::Key_Down);
        QTest::keyClick(hits, c.key, c.modifiers);
        settle();
        EXPECT_EQ(model->selectedVaultID(), ids.alpha);
        EXPECT_EQ(model->selectedVariableID(), c.chosen);
        EXPECT_TRUE(window->windowState().inspector.showInspector);
        // The panel keeps its focus.
        EXPECT_TRUE(hits->hasFocus());
    }
    // A key with a modifier is not a choice.
    model->setSelectedVariableID(std::nullopt);
    QTest::keyClick(hits, Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(model->selectedVariableID().has_value());
}

TEST_F(SidebarSearchTest, ClickingAHitLeavesTheFocusInTheQueryField) {
    // The click lands at the centre of row 1's rectangle, which is the second hit, DB_URL.
    QTest::mouseClick(hits->viewport(), Qt::LeftButton, {},
                      hits->visualRect(hits->model()->index(1, 0)).center());
    settle();
    EXPECT_EQ(model->selectedVariableID(), ids.alphaSecond);
    EXPECT_TRUE(query->hasFocus());
    EXPECT_EQ(window->windowState().search.focusedSearchField, SearchFocusField::allVariableSearch);
    // Typing goes on into the query.
    QTest::keyClicks(QApplication::focusWidget(), "K");
    settle();
    // "_" plus the typed "K" gives "_K". Only API_KEY contains it, so one row remains.
    EXPECT_EQ(window->windowState().search.allVariableSearchText, "_K");
    EXPECT_EQ(hits->model()->rowCount(), 1);
}

} // namespace
} // namespace quorvel::testing
