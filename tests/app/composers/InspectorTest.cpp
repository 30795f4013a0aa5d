/*
 * Drives the window's inspector column through the fixture's model and window, and checks what it
 * shows for a selected variable, for a selected vault and for no vault. The helpers send synthetic
 * enter, leave and press events straight to a named detail row, or change the selection or the
 * window's delay clock, and then call settle so the render those changes schedule has run before
 * any check. Results are read from the widgets' texts and visibility, from the window's state
 * (hover and composer fields), and from the recording clipboard and the model's status. Timing is
 * tested by stepping the delay clock to exact offsets around copiedMarkerDuration, never by real
 * waits.
 */
#include "ComposersFixture.hpp"
#include "app/logic/DateText.hpp"
#include "app/support/Screenshots.hpp"
#include "app/widgets/DetailRow.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quorvel::testing {
namespace {

class InspectorTest : public ComposersFixture {
protected:
    // Looks the row up by object name on every call instead of keeping a pointer.
    DetailRow* row(const char* name) { return find<DetailRow>(name); }
    void hover(const char* name) {
        // The same (5, 5) point is given as local, window and screen position, just inside the
        // row's top-left corner.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers synchronously to the row, without the real cursor; the hover it
        // causes is recorded in the window state, and settle lets the resulting render run.
        QCoreApplication::sendEvent(row(name), &enter);
        settle();
    }
    void leave(const char* name) {
        QEvent leaveEvent(QEvent::Leave);
        QCoreApplication::sendEvent(row(name), &leaveEvent);
        settle();
    }
    void press(const char* name) {
        // Left button as both the button and the buttons held; no release follows, and the tests
        // show that the press alone triggers the copy.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row(name), &event);
        settle();
    }
    // settle runs once, after both the vault and the variable are set.
    void select(const Uuid& vaultID, const Uuid& variableID) {
        model->setSelectedVaultID(vaultID);
        model->setSelectedVariableID(variableID);
        settle();
    }
    // Moves the window's delays on and lets the render run.
    void pass(std::chrono::milliseconds duration) {
        // Exact steps let the tests land one millisecond before, and then exactly at, a delay's
        // end.
        delays->pass(duration);
        settle();
    }
    // The row's text changes with its state: bullets or a value at rest, a hint on hover, and a
    // confirmation after a press.
    QString shownText(const char* name) { return row(name)->shownText(); }
};

TEST_F(InspectorTest, LowerPanelFollowsSelectionAndEditMode) {
    // Clears the selection first, so the check starts from the activity panel whatever the fixture
    // selected.
    model->setSelectedVariableID(std::nullopt);
    settle();
    EXPECT_TRUE(shown("activityPanel"));
    EXPECT_FALSE(shown("inspectorDivider"));
    EXPECT_FALSE(shown("selectedVariablePanel"));

    select(seeded.alpha, seeded.alphaFirst);
    EXPECT_TRUE(shown("inspectorDivider"));
    EXPECT_TRUE(shown("variableInspector"));
    EXPECT_TRUE(shown("editKeyButton"));
    EXPECT_FALSE(shown("editVariableBox"));

    // The click goes through the window state: showEditControls turns on, and the box replaces the
    // Edit Key button.
    click("editKeyButton");
    EXPECT_TRUE(window->windowState().composer.showEditControls);
    EXPECT_TRUE(shown("editVariableBox"));
    EXPECT_FALSE(shown("editKeyButton"));

    // Still in edit mode with no variable selected, the project inspector takes the variable
    // inspector's place.
    model->setSelectedVariableID(std::nullopt);
    settle();
    EXPECT_TRUE(shown("projectInspector"));
    EXPECT_FALSE(shown("variableInspector"));

    // Leaving edit mode with nothing selected removes the lower panel and its divider together.
    click("doneButton");
    EXPECT_FALSE(shown("selectedVariablePanel"));
    EXPECT_FALSE(shown("inspectorDivider"));
}

TEST_F(InspectorTest, ShowsTheVariableMaskedWithItsBadge) {
    struct Case {
        std::string value;
        int bullets;
    };
    enterEditMode();
    model->setSelectedVaultID(seeded.alpha);
    for (const Case& c : std::vector<Case>{
             {"abc", 8}, {"12345678", 8}, {"123456789012", 12}, {std::string(100, 'x'), 18}, {"", 0}}) {
        // The same key is saved on each pass, so each pass replaces the value shown under
        // lower_key.
        setText("newKeyField", "lower_key");
        setText("newValueField", QString::fromStdString(c.value));
        click("saveSingleButton");
        waitIdle();
        // The value's length is streamed into the failure message, so a failing case names itself.
        EXPECT_EQ(shownText("valueDetailRow"), QString(c.bullets, QChar(0x2022))) << c.value.size();
    }
    // The badge is the key's first letter as typed, lowercase kept.
    EXPECT_EQ(find<QLabel>("variableBadge")->text(), "l");
    EXPECT_EQ(find<QLabel>("variableKeyLabel")->text(), "lower_key");
    EXPECT_EQ(shownText("keyDetailRow"), "lower_key");
    EXPECT_EQ(shownText("scopeDetailRow"), "project");
    const EnvVariable* variable = variableNamed(vault(seeded.alpha), "lower_key");
    // Formats through DateText's eventDate, so the expectation follows the same formatting as the
    // row.
    EXPECT_EQ(shownText("modifiedDetailRow").toStdString(), DateText().eventDate(variable->updatedAt));
    // Nothing of the value in any text a tool could read.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Every widget of the window is checked, hidden ones included; "alpha-secret" begins the
        // seeded values, as the copy check below shows.
        EXPECT_FALSE(widget->toolTip().contains("alpha-secret")) << widget->objectName().toStdString();
        EXPECT_FALSE(widget->accessibleName().contains("alpha-secret")) << widget->objectName().toStdString();
    }
}

using namespace std::chrono_literals;

// The copy confirmation ends at exactly 1200 ms: it is still there at 1199 ms and gone at 1200 ms.
constexpr std::chrono::milliseconds copiedMarkerDuration = 1200ms;

TEST_F(InspectorTest, CopiesWithFeedbackThatEndsAfterItsDelay) {
    select(seeded.alpha, seeded.alphaFirst);
    // Hovering swaps the bullets for a hint and turns on the row's feedback styling; pressing
    // swaps the hint for a confirmation.
    hover("valueDetailRow");
    EXPECT_EQ(shownText("valueDetailRow"), "Click to copy value");
    EXPECT_TRUE(row("valueDetailRow")->showsFeedback());
    press("valueDetailRow");
    EXPECT_EQ(shownText("valueDetailRow"), "API_KEY copied to clipboard");
    ASSERT_EQ(clipboard->copies.size(), 1u);
    // The flag is true for the value copy and false for the key-name copy below.
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"alpha-secret-1", true}));
    EXPECT_EQ(model->status(), "Copied API_KEY to clipboard");
    leave("valueDetailRow");
    // 14 bullets, one for each character of "alpha-secret-1", which lies between the floor of 8
    // and the cap of 18.
    EXPECT_EQ(shownText("valueDetailRow"), QString(14, QChar(0x2022)));
    EXPECT_FALSE(row("valueDetailRow")->showsFeedback());

    // Key then Value: the marker moves, and the Key reset leaves it alone.
    hover("keyDetailRow");
    EXPECT_EQ(shownText("keyDetailRow"), "Click to copy key name");
    press("keyDetailRow");
    EXPECT_EQ(shownText("keyDetailRow"), "key name copied to clipboard");
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"API_KEY", false}));
    EXPECT_EQ(model->status(), "Copied key to clipboard");
    // At 1199 ms the marker still names Key; one more millisecond clears it and restores the hint,
    // because the row is still hovered.
    pass(copiedMarkerDuration - 1ms);
    EXPECT_EQ(window->windowState().hover.copiedDetailRow, "Key");
    pass(1ms);
    EXPECT_FALSE(window->windowState().hover.copiedDetailRow.has_value());
    EXPECT_EQ(shownText("keyDetailRow"), "Click to copy key name");

    // Timeline: Key pressed at 0, Value at 400. At 1200 the Key delay fires and must leave Value's
    // marker in place; Value's marker ends at 400 + 1200 = 1600, so it is still there at 1599.
    press("keyDetailRow");
    pass(400ms);
    press("valueDetailRow");
    pass(copiedMarkerDuration - 400ms);
    EXPECT_EQ(window->windowState().hover.copiedDetailRow, "Value")
        << "the Key reset left the Value confirmation";
    pass(400ms - 1ms);
    EXPECT_EQ(window->windowState().hover.copiedDetailRow, "Value");
    pass(1ms);
    EXPECT_FALSE(window->windowState().hover.copiedDetailRow.has_value());
    EXPECT_EQ(shownText("keyDetailRow"), "Click to copy key name");
}

// First press at 0 and second at 600; the check at 600 + 600 = 1200 must find the marker gone, so
// a repeat press does not restart the delay.
TEST_F(InspectorTest, ASecondClickDoesNotProlongTheConfirmation) {
    select(seeded.alpha, seeded.alphaFirst);
    hover("keyDetailRow");
    press("keyDetailRow");
    pass(600ms);
    ASSERT_TRUE(window->windowState().hover.copiedDetailRow.has_value())
        << "the first confirmation ended early";
    press("keyDetailRow");
    pass(copiedMarkerDuration - 600ms);
    EXPECT_FALSE(window->windowState().hover.copiedDetailRow.has_value()) << "the second click prolonged it";
    EXPECT_EQ(shownText("keyDetailRow"), "Click to copy key name");
}

TEST_F(InspectorTest, RowsWithoutAnActionNeitherReactNorCopy) {
    select(seeded.alpha, seeded.alphaFirst);
    hover("scopeDetailRow");
    // Hovering is still recorded in the window state for a row without an action, though nothing
    // it shows changes.
    EXPECT_EQ(window->windowState().hover.hoveredDetailRow, "Scope");
    EXPECT_EQ(shownText("scopeDetailRow"), "project");
    EXPECT_FALSE(row("scopeDetailRow")->showsFeedback());
    // isVisibleTo checks against the window, so the check does not depend on the window being on
    // screen.
    EXPECT_FALSE(
        find<QWidget>("scopeDetailRow")->findChild<QWidget*>("detailCopySymbol")->isVisibleTo(window.get()));
    // Presses on both rows without an action must leave the clipboard untouched.
    press("scopeDetailRow");
    press("modifiedDetailRow");
    EXPECT_TRUE(clipboard->copies.empty());
    EXPECT_FALSE(window->windowState().hover.copiedDetailRow.has_value());
}

// Key and Value are buttons to the keyboard and to assistive tools: Tab reaches them, Space and Return
// press them as a click does, and so does a tool's press action. The other rows stay out of the way.
TEST_F(InspectorTest, TheRowsThatCopyAreButtonsToTheKeyboardAndToAssistiveTools) {
    select(seeded.alpha, seeded.alphaFirst);
    const auto accessible = [&](const char* name) {
        // Qt builds or looks up the row's accessible interface; the loop asserts that it is
        // non-null before using it.
        return QAccessible::queryAccessibleInterface(row(name));
    };
    for (const char* name : {"keyDetailRow", "valueDetailRow"}) {
        SCOPED_TRACE(name);
        // Tests the TabFocus bit, so a policy that includes it, such as StrongFocus, also passes.
        EXPECT_TRUE(row(name)->focusPolicy() & Qt::TabFocus);
        ASSERT_NE(accessible(name), nullptr);
        EXPECT_EQ(accessible(name)->role(), QAccessible::Button);
        ASSERT_NE(accessible(name)->actionInterface(), nullptr);
        EXPECT_TRUE(accessible(name)->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    EXPECT_EQ(accessible("keyDetailRow")->text(QAccessible::Name), "Key");
    EXPECT_EQ(accessible("valueDetailRow")->text(QAccessible::Name), "Value");
    // The description carries the hover hint, so a tool can announce what activating the row does,
    // while the name stays the row's label.
    EXPECT_EQ(accessible("valueDetailRow")->text(QAccessible::Description), "Click to copy value");
    for (const char* name : {"scopeDetailRow", "modifiedDetailRow"}) {
        EXPECT_EQ(row(name)->focusPolicy(), Qt::NoFocus) << name;
        EXPECT_NE(accessible(name)->role(), QAccessible::Button) << name;
    }

    row("keyDetailRow")->setFocus();
    // Tab from Key must land on Value, so the two copying rows are adjacent in the focus chain.
    QTest::keyClick(row("keyDetailRow"), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), row("valueDetailRow")) << "Tab went past the Value row";
    // The count is 1 because nothing has been copied earlier in this test.
    QTest::keyClick(row("valueDetailRow"), Qt::Key_Space);
    settle();
    ASSERT_EQ(clipboard->copies.size(), 1u);
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"alpha-secret-1", true}));
    EXPECT_EQ(model->status(), "Copied API_KEY to clipboard");
    EXPECT_EQ(window->windowState().hover.copiedDetailRow, "Value");

    // keyClick delivers to the given widget even though focus is on Value, so this exercises the
    // Key row's own Return handling.
    QTest::keyClick(row("keyDetailRow"), Qt::Key_Return);
    settle();
    ASSERT_EQ(clipboard->copies.size(), 2u);
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"API_KEY", false}));
    EXPECT_EQ(window->windowState().hover.copiedDetailRow, "Key");

    // A tool's press action copies the value again, giving a third record equal to the first.
    accessible("valueDetailRow")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_EQ(clipboard->copies.size(), 3u);
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"alpha-secret-1", true}));

    QTest::keyClick(row("scopeDetailRow"), Qt::Key_Space);
    accessible("scopeDetailRow")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    // The count stays at 3: neither Space nor the press action on Scope copies anything.
    EXPECT_EQ(clipboard->copies.size(), 3u) << "a row without an action copied";
}

// A very long key keeps to the 360-pixel column: cut in the middle, its end in view, whole in the tooltip.
TEST_F(InspectorTest, AVeryLongKeyIsCutInTheMiddleAndKeepsTheColumnsWidth) {
    // 17 prefix characters, plus 176 letters, plus 7 suffix characters make 200.
    const QString key = "VERY_LONG_PREFIX_" + QString(176, 'A') + "_SUFFIX";
    ASSERT_EQ(key.size(), 200);
    enterEditMode();
    model->setSelectedVaultID(seeded.alpha);
    setText("newKeyField", key);
    setText("newValueField", "fake-long-key-value");
    click("saveSingleButton");
    waitIdle();
    const EnvVariable* variable = variableNamed(vault(seeded.alpha), key.toStdString());
    ASSERT_NE(variable, nullptr);
    // Selects the new variable, then leaves edit mode, so the read-only detail card is shown
    // instead of the edit box.
    select(seeded.alpha, variable->id);
    click("doneButton");

    auto* inspector = find<QScrollArea>("inspector");
    // Content no wider than the viewport means no horizontal scrolling.
    EXPECT_LE(find<QWidget>("inspectorContent")->width(), inspector->viewport()->width())
        << "the content is wider than its column";
    auto* header = find<QLabel>("variableKeyLabel");
    // The header may wrap, to at most three lines, each of them no wider than the label. It keeps
    // both ends of the key with an ellipsis (U+2026) between them, and its tooltip holds the whole
    // key.
    const QStringList lines = header->text().split('\n');
    EXPECT_LE(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(header->fontMetrics().horizontalAdvance(line), header->width()) << line.toStdString();
    EXPECT_TRUE(header->text().startsWith("VERY_LONG_PREFIX_")) << header->text().toStdString();
    EXPECT_TRUE(header->text().endsWith("_SUFFIX")) << header->text().toStdString();
    EXPECT_TRUE(header->text().contains(QChar(0x2026)));
    EXPECT_EQ(header->toolTip(), key);

    auto* keyValue = row("keyDetailRow")->findChild<QLabel*>("detailValue");
    EXPECT_TRUE(keyValue->text().endsWith("_SUFFIX")) << keyValue->text().toStdString();
    EXPECT_TRUE(keyValue->text().contains(QChar(0x2026)));
    EXPECT_EQ(keyValue->toolTip(), key);
    // The row's right edge must stay within the detail card.
    EXPECT_LE(row("keyDetailRow")->geometry().right(), find<QWidget>("detailCard")->width());
    // The value row shows bullets whole, and never puts anything of the value in a tooltip.
    auto* value = row("valueDetailRow")->findChild<QLabel*>("detailValue");
    // "fake-long-key-value" has 19 characters, so the cap gives 18 bullets.
    EXPECT_EQ(value->text(), QString(18, QChar(0x2022)));
    EXPECT_TRUE(value->toolTip().isEmpty());
    saveScreenshot(*inspector, "inspector-long-key");
}

TEST_F(InspectorTest, ProjectInspectorSummarisesTheVault) {
    enterEditMode();
    model->setSelectedVaultID(seeded.alpha);
    model->setSelectedVariableID(std::nullopt);
    settle();
    EXPECT_TRUE(shown("projectSummary"));
    EXPECT_FALSE(shown("noProjectNotice"));
    EXPECT_EQ(find<QLabel>("projectNameLabel")->text(), "alpha");
    EXPECT_EQ(find<QLabel>("projectPathLabel")->text().toStdString(), (dir / "alpha").string());
    // The seeded alpha vault holds two variables.
    EXPECT_EQ(shownText("projectVariablesRow"), "2");
    // Reads the count from the model, so the expectation follows whatever the model computes.
    EXPECT_EQ(shownText("projectDuplicateHintsRow"), QString::number(model->duplicateHints().size()));
    EXPECT_EQ(shownText("projectModifiedRow").toStdString(),
              DateText().eventDate(vault(seeded.alpha)->updatedAt));
    // Counts the tracked uses whose projectPath is alpha's folder under the fixture directory.
    const auto uses = std::count_if(
        model->state().projectSecretUses.begin(), model->state().projectSecretUses.end(),
        [&](const ProjectSecretUse& use) { return use.projectPath == (dir / "alpha").string(); });
    EXPECT_EQ(shownText("projectTrackedUsesRow"), QString::number(uses));
    // Hovering a summary row leaves its text as it was.
    hover("projectVariablesRow");
    EXPECT_EQ(shownText("projectVariablesRow"), "2");
    // Add Key keeps edit mode on and the inspector open.
    click("addKeyButton");
    EXPECT_TRUE(window->windowState().composer.showEditControls);
    EXPECT_TRUE(window->windowState().inspector.showInspector);
    saveScreenshot(*find<QWidget>("inspector"), "project-inspector");
}

// A long project name and folder keep to the column too, the folder cut in the middle.
TEST_F(InspectorTest, ALongProjectNameAndFolderKeepTheColumnsWidth) {
    // A 208-character name and a path with 300 characters between "/home/dev/" and "/end".
    const std::string name = "project_" + std::string(200, 'n');
    const std::string path = "/home/dev/" + std::string(300, 'p') + "/end";
    Uuid id;
    {
        // Writes the vault to the store through its own unlocked service, outside the model; the
        // block ends the service before the model reloads.
        VaultService service(store, std::make_shared<ScriptedAuthenticator>());
        service.unlock("seed", ApprovalCapability::readSecrets);
        id = service.upsertVault(name, path, std::nullopt).id;
    }
    // The reload lets the model see the vault written behind it.
    model->reload("Reloaded");
    waitIdle();
    enterEditMode();
    model->setSelectedVaultID(id);
    model->setSelectedVariableID(std::nullopt);
    settle();
    ASSERT_TRUE(shown("projectSummary"));
    auto* inspector = find<QScrollArea>("inspector");
    EXPECT_LE(find<QWidget>("inspectorContent")->width(), inspector->viewport()->width())
        << "the content is wider than its column";
    auto* nameLabel = find<QLabel>("projectNameLabel");
    auto* pathLabel = find<QLabel>("projectPathLabel");
    EXPECT_EQ(nameLabel->toolTip().toStdString(), name);
    EXPECT_EQ(pathLabel->toolTip().toStdString(), path);
    // The path's label keeps both its start and its end, so any cut falls in the middle.
    EXPECT_TRUE(pathLabel->text().startsWith("/home/dev/")) << pathLabel->text().toStdString();
    EXPECT_TRUE(pathLabel->text().endsWith("/end")) << pathLabel->text().toStdString();
    for (QLabel* label : {nameLabel, pathLabel})
        for (const QString& line : label->text().split('\n'))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width()) << line.toStdString();
}

TEST_F(InspectorTest, WithoutAnyVaultTheNoticeStandsAlone) {
    // Deleting both seeded vaults leaves none.
    model->deleteVault(seeded.alpha, "alpha");
    waitIdle();
    model->deleteVault(seeded.beta, "beta");
    waitIdle();
    enterEditMode();
    EXPECT_TRUE(shown("noProjectNotice"));
    EXPECT_FALSE(shown("projectSummary"));
    EXPECT_FALSE(shown("addKeyButton"));
}

TEST_F(InspectorTest, CollapsesToAStripAndComesBackUnchanged) {
    select(seeded.alpha, seeded.alphaFirst);
    enterEditMode();
    setText("editKeyField", "TYPED");
    // Writes the state directly and asks for a render, since nothing here goes through a control
    // that would schedule one.
    window->windowState().inspector.showInspector = false;
    window->scheduleRender();
    settle();
    EXPECT_TRUE(shown("collapsedInspector"));
    EXPECT_FALSE(shown("inspector"));
    // The collapsed strip is 54 pixels wide.
    EXPECT_EQ(find<QWidget>("collapsedInspector")->width(), 54);
    auto* strip = find<QWidget>("collapsedInspector");
    saveScreenshot(*strip, "collapsed-inspector");
    auto* button = find<QAbstractButton>("showInspectorButton");
    EXPECT_EQ(button->property("symbol").toString(), "sidebar.right");
    EXPECT_EQ(button->toolTip(), "Show inspector");
    click("showInspectorButton");
    EXPECT_TRUE(shown("inspector"));
    // The text typed before collapsing survives in the state and in the box that comes back.
    EXPECT_EQ(window->windowState().composer.editKey, "TYPED");
    EXPECT_TRUE(shown("editVariableBox"));
}

TEST_F(InspectorTest, Screenshot) {
    select(seeded.alpha, seeded.alphaFirst);
    // Hovering first puts the copy hint into the screenshot.
    hover("valueDetailRow");
    saveScreenshot(*find<QWidget>("inspector"), "inspector-selection");
}

// On a window too low for the whole inspector, "Edit Key" at the bottom edge opens the box below it: the
// inspector scrolls so that the whole box is in view, its title, its fields and Save with the key field it
// hands the keyboard to, on the keyboard's press as on the mouse's.
TEST_F(InspectorTest, EditKeyScrollsItsKeyFieldIntoView) {
    // A desktop's metrics, and the same ones the screenshot is taken in.
    useLegibleFont();
    // The history fills the activity panel above.
    for (int i = 0; i < 8; ++i)
        await(model->setVariable("HISTORY_" + std::to_string(i), "fake", "project"));
    // Each pass resets edit mode and the window size, so the keyboard pass starts from the same
    // layout as the mouse pass.
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "Space on Edit Key" : "a click on Edit Key");
        window->windowState().composer.showEditControls = false;
        // At 520 pixels high the inspector content is taller than its view; the assertion below
        // checks that it scrolls.
        window->resize(1280, 520);
        select(seeded.alpha, seeded.alphaFirst);
        window->renderNow();
        settle();
        auto* inspector = find<QScrollArea>("inspector");
        auto* editKey = find<QAbstractButton>("editKeyButton");
        ASSERT_TRUE(editKey->isVisible());
        // The button just in view at the bottom edge, as after scrolling down to it.
        inspector->verticalScrollBar()->setValue(0);
        // From the top, a zero-margin ensureWidgetVisible scrolls only until the button's bottom
        // meets the view's bottom edge.
        inspector->ensureWidgetVisible(editKey, 0, 0);
        settle();
        // The button's rectangle in viewport coordinates, checked to be fully in view before the
        // press.
        const QRect buttonShown(editKey->mapTo(inspector->viewport(), QPoint()), editKey->size());
        ASSERT_TRUE(inspector->viewport()->rect().contains(buttonShown));
        ASSERT_GT(inspector->verticalScrollBar()->maximum(), 0)
            << "the inspector does not scroll: window " << window->height() << ", view "
            << inspector->viewport()->height() << ", content " << inspector->widget()->height();
        if (byKeyboard) {
            // Tab focus reason, as if the button had been reached with Tab.
            editKey->setFocus(Qt::TabFocusReason);
            QTest::keyClick(editKey, Qt::Key_Space);
        } else {
            QTest::mouseClick(editKey, Qt::LeftButton);
        }
        settle();
        // Edit Key hands focus to the key field in the box it opens.
        EXPECT_EQ(window->focusWidget(), find<QWidget>("editKeyField"));
        auto* box = find<QWidget>("editVariableBox");
        // If the box were taller than the view, containment could not hold, so this is asserted
        // first.
        ASSERT_LE(box->height(), inspector->viewport()->height()) << "the box alone does not fit";
        const QRect boxShown(box->mapTo(inspector->viewport(), QPoint()), box->size());
        EXPECT_TRUE(inspector->viewport()->rect().contains(boxShown))
            << "the box is at " << boxShown.top() << ".." << boxShown.bottom() << " in a view "
            << inspector->viewport()->height() << " high";
    }
    // Taken after the keyboard pass, with the box open and scrolled into view.
    saveScreenshot(*window, "edit-key-low-window");
}

} // namespace
} // namespace quorvel::testing
