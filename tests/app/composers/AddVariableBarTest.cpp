/*
 * Drives the add-variable bar through the window. Each test finds controls by object name, types
 * and clicks as a user would, and then checks the widgets, the window's composer state and the
 * vaults the model holds. Saves pass through the fixture's scripted `prompt`. Calling holdPrompts
 * and waitForPrompts stops a save at its prompt, so a test can look at the form while the save is
 * in flight; release lets it finish. Calling cancel or refuseWith makes a save fail. After each
 * action the tests call settle or waitIdle, so renders and saves are done before anything is
 * checked.
 */
#include "ComposersFixture.hpp"
#include "app/support/Screenshots.hpp"
#include "app/window/composers/SingleKeyComposer.hpp"
#include "core/model/QuorvelError.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

namespace quorvel::testing {
namespace {

using AddVariableBar = ComposersFixture;

TEST_F(AddVariableBar, OpensFromThePromptAndKeepsInputAcrossDoneAndModes) {
    EXPECT_TRUE(shown("editModePrompt"));
    EXPECT_FALSE(shown("addVariableBar"));
    // The inspector is hidden first, so finding it shown afterwards proves that entering edit mode
    // reopens it.
    window->windowState().inspector.showInspector = false;
    enterEditMode();
    EXPECT_TRUE(shown("addVariableBar"));
    EXPECT_TRUE(window->windowState().inspector.showInspector);
    EXPECT_TRUE(shown("newKeyField"));
    EXPECT_FALSE(enabled("clearComposerButton"));
    EXPECT_FALSE(enabled("saveSingleButton"));

    // This text must survive a switch to paste mode and back, and a close with Done, because it
    // lives in the composer state rather than only in the widgets.
    setText("newKeyField", "NEW_KEY");
    setText("newValueField", "v");
    click("pasteModeSegment");
    EXPECT_TRUE(shown("pasteEditor"));
    EXPECT_FALSE(shown("newKeyField"));
    click("singleModeSegment");
    click("doneButton");
    EXPECT_FALSE(shown("addVariableBar"));
    enterEditMode();
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "NEW_KEY");
    EXPECT_EQ(find<QLineEdit>("newValueField")->text(), "v");
    EXPECT_EQ(window->windowState().composer.addVariableMode, AddVariableMode::single);
}

TEST_F(AddVariableBar, SavesTheTrimmedKeyTheValueAsTypedAndTheNormalisedScope) {
    model->setSelectedVaultID(seeded.alpha);
    enterEditMode();
    // Here only the key is trimmed, to "NEW_KEY". The value is stored with its spaces, and the
    // scope is stored as "local" while its field keeps "  local  ".
    setText("newKeyField", "  NEW_KEY \n");
    setText("newValueField", "  spaced value ");
    setText("scopeField", "  local  ");
    auto* value = find<QLineEdit>("newValueField");
    EXPECT_EQ(value->echoMode(), QLineEdit::Password);
    // Holds the save at the password prompt, so the fields and the Save button can be checked
    // mid-save.
    prompt->holdPrompts();
    click("saveSingleButton");
    // Kept while the save runs, one press sends one save.
    prompt->waitForPrompts(1);
    settle();
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "  NEW_KEY \n");
    EXPECT_EQ(value->text(), "  spaced value ");
    // Save is disabled while the save is in flight, so a second press cannot send a second save.
    EXPECT_FALSE(enabled("saveSingleButton"));
    prompt->release();
    waitIdle();
    // Emptied once stored; the scope stays as typed.
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "");
    EXPECT_EQ(value->text(), "");
    // With undo unavailable, the stored value cannot be brought back into the field with Ctrl+Z.
    EXPECT_FALSE(value->isUndoAvailable());
    EXPECT_EQ(find<QLineEdit>("scopeField")->text(), "  local  ");
    EXPECT_FALSE(enabled("saveSingleButton"));
    const EnvVariable* stored = variableNamed(vault(seeded.alpha), "NEW_KEY");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value, "  spaced value ");
    EXPECT_EQ(stored->scope, "local");
    EXPECT_EQ(model->status(), "Saved NEW_KEY");
    // The new variable becomes the selected one.
    EXPECT_EQ(model->selectedVariableID(), stored->id);
}

// A field typed into while the save runs keeps what was typed since; the other one empties.
TEST_F(AddVariableBar, TextTypedDuringTheSaveStays) {
    model->setSelectedVaultID(seeded.alpha);
    enterEditMode();
    setText("newKeyField", "FIRST");
    setText("newValueField", "first-value");
    prompt->holdPrompts();
    click("saveSingleButton");
    prompt->waitForPrompts(1);
    // The key is retyped while the save is held. On release the key field keeps "SECOND", the
    // untouched value field empties, and the store still gets the text from the moment of the
    // press.
    setText("newKeyField", "SECOND");
    prompt->release();
    waitIdle();
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "SECOND");
    EXPECT_EQ(find<QLineEdit>("newValueField")->text(), "");
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "FIRST")->value, "first-value");
}

TEST_F(AddVariableBar, SaveEnablingAndScopeDefault) {
    enterEditMode();
    // A key of only whitespace disables Save. An empty value is allowed, as the next save shows.
    setText("newKeyField", "  \n ");
    EXPECT_FALSE(enabled("saveSingleButton"));
    setText("newKeyField", "EMPTY_VALUE");
    EXPECT_TRUE(enabled("saveSingleButton"));
    // A scope of only spaces falls back to "project".
    setText("scopeField", "   ");
    click("saveSingleButton");
    waitIdle();
    const EnvVariable* stored = variableNamed(model->selectedVault(), "EMPTY_VALUE");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value, "");
    EXPECT_EQ(stored->scope, "project");
}

// A save that stores nothing leaves the key and the value as typed, to mend or to try again.
TEST_F(AddVariableBar, RefusedSavesKeepWhatWasTypedAndShowTheMessage) {
    struct Case {
        const char* name;
        QString key;
        QString value;
        std::function<void()> arrange;
        std::string message;
    };
    // Two cases are refused by validation before any prompt, one is refused at a cancelled prompt,
    // and one fails with a keyring error that is passed through. The cancelled case expects an
    // empty message, and find("") is always 0, so that case only requires that some error is
    // shown.
    const std::vector<Case> cases{
        {"invalid key", "1BAD KEY", "x", {}, "must start with a letter or underscore"},
        {"placeholder",
         "MASKED",
         QString::fromUtf8("ab\u2022\u2022\u2022cd"),
         {},
         "looks like a redacted placeholder"},
        {"cancelled prompt", "CANCELLED", "x", [this] { prompt->cancel(); }, ""},
        {"keyring error", "LOCKED_OUT", "x",
         [this] {
             prompt->refuseWith(
                 std::make_exception_ptr(QuorvelError::keychain("The system keyring is locked.")));
         },
         "The system keyring is locked."},
    };
    enterEditMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last case's error, so it cannot satisfy this case's check.
        model->dismissError();
        if (c.arrange)
            c.arrange();
        setText("newKeyField", c.key);
        setText("newValueField", c.value);
        setText("scopeField", "kept");
        click("saveSingleButton");
        waitIdle();
        ASSERT_TRUE(model->errorMessage().has_value());
        EXPECT_NE(model->errorMessage()->find(c.message), std::string::npos) << *model->errorMessage();
        EXPECT_EQ(variableNamed(model->selectedVault(), c.key.toStdString()), nullptr);
        EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), c.key);
        EXPECT_EQ(find<QLineEdit>("newValueField")->text(), c.value);
        // The value must be kept in the composer state as well as in the widget, so the next
        // render does not empty the field.
        EXPECT_EQ(window->windowState().composer.newValue, c.value.toStdString());
        EXPECT_EQ(find<QLineEdit>("scopeField")->text(), "kept");
        EXPECT_TRUE(enabled("saveSingleButton"));
        ASSERT_NE(window->errorAlert(), nullptr);
        prompt->approve();
    }
    // Mended, the same text saves and then empties.
    model->dismissError();
    // Only the key changes here. The value "x" and the scope "kept" are still there from the last
    // case, and the prompt was set to approve at the end of the loop.
    setText("newKeyField", "MENDED");
    click("saveSingleButton");
    waitIdle();
    EXPECT_NE(variableNamed(model->selectedVault(), "MENDED"), nullptr);
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "");
    EXPECT_EQ(find<QLineEdit>("newValueField")->text(), "");
}

// A value the vault's tracked file could not hold is refused before the password, naming the key.
TEST_F(AddVariableBar, AValueTheTrackedFileCannotHoldIsRefusedAndKept) {
    const Uuid tracked = addTrackedVault();
    model->setSelectedVaultID(tracked);
    enterEditMode();
    // Quotes are needed for the spaces at its ends, and no kind of quotes reads it back the same everywhere.
    const QString value = QStringLiteral(" it's \"quoted\" \\ ");
    setText("newKeyField", "UNWRITABLE");
    setText("newValueField", value);
    // The prompt count is taken before the save, so an equal count afterwards shows that no
    // password was asked for.
    const std::size_t prompts = prompt->prompts().size();
    click("saveSingleButton");
    waitIdle();
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_NE(model->errorMessage()->find("UNWRITABLE"), std::string::npos) << *model->errorMessage();
    EXPECT_EQ(prompt->prompts().size(), prompts) << "asked for the password";
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "UNWRITABLE");
    EXPECT_EQ(find<QLineEdit>("newValueField")->text(), value);
    saveScreenshot(*find<QWidget>("addVariableBar"), "single-key-bar-after-refusal");
}

TEST_F(AddVariableBar, SaveWithoutAnyVaultStoresNothingSaysNothingAndKeepsTheText) {
    model->setSelectedVaultID(seeded.alpha);
    // Deleting both seeded vaults leaves nothing selected, so the save below has no vault to go
    // to.
    model->deleteVault(seeded.alpha, "alpha");
    waitIdle();
    model->deleteVault(seeded.beta, "beta");
    waitIdle();
    ASSERT_EQ(model->selectedVault(), nullptr);
    enterEditMode();
    setText("newKeyField", "LONELY");
    setText("newValueField", "x");
    // With no vault, Save stays enabled, but pressing it stores nothing, sets no error and keeps
    // the text.
    EXPECT_TRUE(enabled("saveSingleButton"));
    click("saveSingleButton");
    waitIdle();
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "LONELY");
    EXPECT_EQ(find<QLineEdit>("newValueField")->text(), "x");
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_TRUE(model->state().vaults.empty());
}

TEST_F(AddVariableBar, ClearFollowsWhatWasTyped) {
    enterEditMode();
    struct Case {
        const char* field;
        QString text;
        bool enables;
    };
    // Whitespace in the value counts as typed, while whitespace in the key does not. The scope
    // counts only when its trimmed text differs from "project". Each case puts the field back
    // afterwards: empty for key and value, "project" for the scope.
    const std::vector<Case> cases{
        {"newValueField", " ", true},  {"newKeyField", "   ", false}, {"scopeField", " project ", false},
        {"scopeField", "local", true}, {"newKeyField", "K", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + (": " + c.text.toStdString()));
        setText(c.field, c.text);
        EXPECT_EQ(enabled("clearComposerButton"), c.enables);
        setText(c.field, c.field == std::string("scopeField") ? "project" : "");
    }
    // Whitespace-only pasted text is set straight in the state and then rendered. Such text alone
    // does not enable Clear.
    window->windowState().composer.pastedDotenvText = " \n ";
    window->scheduleRender();
    settle();
    EXPECT_FALSE(enabled("clearComposerButton"));

    // Every part is filled in both modes. Clear then resets all of them, puts the scope back to
    // "project" and leaves the bar in single mode.
    click("pasteModeSegment");
    setText("scopeField", "local");
    paste("A=1");
    click("singleModeSegment");
    setText("newKeyField", "K");
    setText("newValueField", "v");
    click("clearComposerButton");
    const WindowState& state = window->windowState();
    EXPECT_EQ(state.composer.newKey, "");
    EXPECT_EQ(state.composer.newValue, "");
    EXPECT_EQ(state.composer.newScope, "project");
    EXPECT_EQ(state.composer.pastedDotenvText, "");
    EXPECT_EQ(state.composer.addVariableMode, AddVariableMode::single);
    EXPECT_EQ(find<QLineEdit>("scopeField")->text(), "project");
    EXPECT_FALSE(enabled("clearComposerButton"));
}

// Saved from the keyboard (Tab to Save, Space), the next key goes into the form: Save is disabled while the
// save runs, and the keyboard must not fall to the sidebar or the toolbar.
TEST_F(AddVariableBar, AKeyboardSaveLeavesTheKeyboardInTheForm) {
    // Gives the object name of the focused widget, or an empty string when nothing has focus.
    const auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        return widget != nullptr ? widget->objectName() : QString();
    };
    // Tab from `from` must land on `save`, and Space presses it. While the save is held, Save is
    // disabled and the keyboard sits in `form`. When `landed` is false, the prompt is cancelled,
    // the error alert is accepted and the prompt is set back to approve. Either way, the keyboard
    // ends in `form`.
    const auto saveByKeyboard = [&](QWidget* from, const char* save, const QString& form, bool landed) {
        QTest::keyClick(from, Qt::Key_Tab);
        ASSERT_EQ(focused(), save);
        prompt->holdPrompts();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        prompt->waitForPrompts(1);
        settle();
        EXPECT_FALSE(enabled(save));
        EXPECT_EQ(focused(), form) << "while the save runs";
        if (!landed)
            prompt->cancel();
        prompt->release();
        waitIdle();
        if (!landed) {
            ASSERT_NE(window->errorAlert(), nullptr);
            window->errorAlert()->accept();
            settle();
            prompt->approve();
        }
        EXPECT_EQ(focused(), form) << "after the save";
    };
    model->setSelectedVaultID(seeded.alpha);
    enterEditMode();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const char* name : {"FIRST_KEY", "CANCELLED_KEY", "LAST_KEY"}) {
        SCOPED_TRACE(name);
        // Only CANCELLED_KEY is not stored, and its key stays typed in the field.
        const bool lands = name != std::string("CANCELLED_KEY");
        typeKeys("newKeyField", name);
        typeKeys("newValueField", "v");
        // From the value field to Save; the form's first field takes the keyboard back.
        saveByKeyboard(find<QWidget>("newValueField"), "saveSingleButton", "newKeyField", lands);
        EXPECT_EQ(variableNamed(vault(seeded.alpha), name) != nullptr, lands);
        EXPECT_EQ(find<QLineEdit>("newKeyField")->text().isEmpty(), lands);
    }

    click("pasteModeSegment");
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    editor->setFocus();
    QTest::keyClicks(editor, "PASTED_KEY=1");
    settle();
    // In paste mode the keyboard returns to the paste editor, and the editor is emptied once the
    // pasted key is stored.
    saveByKeyboard(editor, "savePasteButton", "pasteEditor", true);
    EXPECT_NE(variableNamed(vault(seeded.alpha), "PASTED_KEY"), nullptr);
    EXPECT_TRUE(editor->toPlainText().isEmpty());
}

TEST_F(AddVariableBar, Screenshot) {
    enterEditMode();
    setText("newKeyField", "STRIPE_SECRET_KEY");
    // A fixed, non-secret value, so the screenshot shows the bar with both fields filled.
    setText("newValueField", "fake-value");
    saveScreenshot(*find<QWidget>("addVariableBar"), "single-key-bar");
}

} // namespace
} // namespace quorvel::testing
