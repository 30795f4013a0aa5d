#include "ComposersFixture.hpp"
#include "app/support/Screenshots.hpp"
#include "app/window/composers/SingleKeyComposer.hpp"

#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>

namespace quorvel::testing {
namespace {

using AddVariableBar = ComposersFixture;

TEST_F(AddVariableBar, OpensFromThePromptAndKeepsInputAcrossDoneAndModes) {
    EXPECT_TRUE(shown("editModePrompt"));
    EXPECT_FALSE(shown("addVariableBar"));
    window->windowState().inspector.showInspector = false;
    enterEditMode();
    EXPECT_TRUE(shown("addVariableBar"));
    EXPECT_TRUE(window->windowState().inspector.showInspector);
    EXPECT_TRUE(shown("newKeyField"));
    EXPECT_FALSE(enabled("clearComposerButton"));
    EXPECT_FALSE(enabled("saveSingleButton"));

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
    setText("newKeyField", "  NEW_KEY \n");
    setText("newValueField", "  spaced value ");
    setText("scopeField", "  local  ");
    auto* value = find<QLineEdit>("newValueField");
    EXPECT_EQ(value->echoMode(), QLineEdit::Password);
    click("saveSingleButton");
    // Emptied before the save finishes; the scope stays as typed.
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "");
    EXPECT_EQ(value->text(), "");
    EXPECT_FALSE(value->isUndoAvailable());
    EXPECT_EQ(find<QLineEdit>("scopeField")->text(), "  local  ");
    EXPECT_FALSE(enabled("saveSingleButton"));
    waitIdle();
    const EnvVariable* stored = variableNamed(vault(seeded.alpha), "NEW_KEY");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value, "  spaced value ");
    EXPECT_EQ(stored->scope, "local");
    EXPECT_EQ(model->status(), "Saved NEW_KEY");
    EXPECT_EQ(model->selectedVariableID(), stored->id);
}

TEST_F(AddVariableBar, SaveEnablingAndScopeDefault) {
    enterEditMode();
    setText("newKeyField", "  \n ");
    EXPECT_FALSE(enabled("saveSingleButton"));
    setText("newKeyField", "EMPTY_VALUE");
    EXPECT_TRUE(enabled("saveSingleButton"));
    setText("scopeField", "   ");
    click("saveSingleButton");
    waitIdle();
    const EnvVariable* stored = variableNamed(model->selectedVault(), "EMPTY_VALUE");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value, "");
    EXPECT_EQ(stored->scope, "project");
}

TEST_F(AddVariableBar, RefusedSavesEmptyTheFieldsAndShowTheMessage) {
    struct Case {
        const char* name;
        QString key;
        QString value;
        std::function<void()> arrange;
        std::string message;
    };
    const std::vector<Case> cases{
        {"invalid key", "1BAD KEY", "x", {}, "must start with a letter or underscore"},
        {"placeholder",
         "MASKED",
         QString::fromUtf8("ab\u2022\u2022\u2022cd"),
         {},
         "looks like a redacted placeholder"},
        {"cancelled prompt", "CANCELLED", "x", [this] { prompt->cancel(); }, ""},
    };
    enterEditMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "");
        EXPECT_EQ(find<QLineEdit>("scopeField")->text(), "kept");
        ASSERT_NE(window->errorAlert(), nullptr);
        prompt->approve();
    }
}

TEST_F(AddVariableBar, SaveWithoutAnyVaultStoresNothingAndSaysNothing) {
    model->setSelectedVaultID(seeded.alpha);
    model->deleteVault(seeded.alpha, "alpha");
    waitIdle();
    model->deleteVault(seeded.beta, "beta");
    waitIdle();
    ASSERT_EQ(model->selectedVault(), nullptr);
    enterEditMode();
    setText("newKeyField", "LONELY");
    setText("newValueField", "x");
    EXPECT_TRUE(enabled("saveSingleButton"));
    click("saveSingleButton");
    waitIdle();
    EXPECT_EQ(find<QLineEdit>("newKeyField")->text(), "");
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
    window->windowState().composer.pastedDotenvText = " \n ";
    window->scheduleRender();
    settle();
    EXPECT_FALSE(enabled("clearComposerButton"));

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

TEST_F(AddVariableBar, Screenshot) {
    enterEditMode();
    setText("newKeyField", "STRIPE_SECRET_KEY");
    setText("newValueField", "fake-value");
    saveScreenshot(*find<QWidget>("addVariableBar"), "single-key-bar");
}

} // namespace
} // namespace quorvel::testing
