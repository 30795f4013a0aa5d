#include "ComposersFixture.hpp"
#include "app/support/Screenshots.hpp"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

namespace quorvel::testing {
namespace {

class EditVariableBoxTest : public ComposersFixture {
protected:
    EditVariableBoxTest() {
        model->setSelectedVaultID(seeded.alpha);
        model->setSelectedVariableID(seeded.alphaFirst);
        settle();
        click("editKeyButton");
    }
    QString field(const char* name) { return find<QLineEdit>(name)->text(); }
};

TEST_F(EditVariableBoxTest, StartsFromTheSelectedVariableInPasswordEcho) {
    EXPECT_EQ(field("editKeyField"), "API_KEY");
    EXPECT_EQ(field("editScopeField"), "project");
    auto* value = find<QLineEdit>("editValueField");
    EXPECT_EQ(value->echoMode(), QLineEdit::Password);
    EXPECT_EQ(value->text(), "alpha-secret-1");
    EXPECT_TRUE(value->toolTip().isEmpty());
    EXPECT_EQ(value->accessibleName(), "Value") << "its name says what it holds, never the value";
    EXPECT_FALSE(value->isUndoAvailable());
    saveScreenshot(*find<QWidget>("inspector"), "edit-box");
}

// "Edit Key" hides itself as the box opens: the keyboard goes into the box, not back to the window's first
// field.
TEST_F(EditVariableBoxTest, EditKeyPutsTheKeyboardInTheKeyField) {
    EXPECT_EQ(window->focusWidget(), find<QLineEdit>("editKeyField"));
    QTest::keyClicks(window->focusWidget(), "_2");
    EXPECT_EQ(field("editKeyField"), "API_KEY_2");
}

TEST_F(EditVariableBoxTest, ResetPutsTheStoredValuesBack) {
    setText("editKeyField", "CHANGED");
    setText("editValueField", "changed");
    setText("editScopeField", "dev");
    click("resetButton");
    EXPECT_EQ(field("editKeyField"), "API_KEY");
    EXPECT_EQ(field("editValueField"), "alpha-secret-1");
    EXPECT_EQ(field("editScopeField"), "project");
    EXPECT_FALSE(find<QLineEdit>("editValueField")->isUndoAvailable());
}

TEST_F(EditVariableBoxTest, SavesAChangedKeyInPlace) {
    setText("editKeyField", "  RENAMED_KEY ");
    setText("editValueField", " new value ");
    setText("editScopeField", "   ");
    click("saveEditButton");
    waitIdle();
    const EnvVariable* renamed = variableNamed(vault(seeded.alpha), "RENAMED_KEY");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->id, seeded.alphaFirst);
    EXPECT_EQ(renamed->value, " new value ");
    EXPECT_EQ(renamed->scope, "project");
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "API_KEY"), nullptr);
    EXPECT_EQ(model->status(), "Updated RENAMED_KEY");
    EXPECT_TRUE(shown("editVariableBox"));
    EXPECT_EQ(field("editKeyField"), "RENAMED_KEY");
    EXPECT_EQ(field("editScopeField"), "project");
}

// Save takes key, value, scope and the variable at the press: what changes before the next turn of the
// event loop, as when a job ending puts the stored value back, changes nothing of it.
TEST_F(EditVariableBoxTest, SaveTakesEverythingAtThePress) {
    struct Case {
        const char* name;
        std::function<void()> afterThePress;
    };
    const std::vector<Case> cases{
        {"the value put back", [&] { window->windowState().composer.editValue = "stored again"; }},
        {"another variable selected", [&] { model->setSelectedVariableID(seeded.alphaSecond); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSelectedVariableID(seeded.alphaFirst);
        settle();
        const std::string secondBefore = variableNamed(vault(seeded.alpha), "DB_URL")->value;
        setText("editKeyField", "API_KEY");
        setText("editValueField", QString::fromStdString(std::string("typed ") + c.name));
        find<QPushButton>("saveEditButton")->click();
        c.afterThePress();
        waitIdle();
        const EnvVariable* saved = variableNamed(vault(seeded.alpha), "API_KEY");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->id, seeded.alphaFirst);
        EXPECT_EQ(saved->value, std::string("typed ") + c.name);
        const EnvVariable* other = variableNamed(vault(seeded.alpha), "DB_URL");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->value, secondBefore);
        EXPECT_EQ(model->status(), "Updated API_KEY");
    }
}

// A save that lands while the user types: the field typed into since the press keeps its text, the others
// show what was stored of them (the key trimmed, the scope as saved).
TEST_F(EditVariableBoxTest, ASaveThatLandsKeepsTextTypedDuringIt) {
    const std::vector<const char*> fields{"editKeyField", "editValueField", "editScopeField"};
    for (std::size_t typed = 0; typed < fields.size(); ++typed) {
        SCOPED_TRACE(fields[typed]);
        const std::string key = "SAVED_" + std::to_string(typed);
        setText("editKeyField", QString::fromStdString("  " + key + " "));
        setText("editValueField", "saved value");
        setText("editScopeField", " dev ");
        prompt->holdPrompts();
        click("saveEditButton");
        prompt->waitForPrompts(1);
        setText(fields[typed], "typed during the save");
        prompt->release();
        waitIdle();
        settle();
        const EnvVariable* stored = variableNamed(vault(seeded.alpha), key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->value, "saved value");
        const std::vector<QString> expected{QString::fromStdString(key), "saved value", "dev"};
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(field(fields[i]), i == typed ? QString("typed during the save") : expected[i])
                << fields[i];
        click("resetButton");
    }
}

// While the box is open, a new state (here a reload after another program changed the variable) leaves
// the fields the user changed as typed and brings the others up to date.
TEST_F(EditVariableBoxTest, ANewStateLeavesChangedFieldsAsTyped) {
    setText("editKeyField", "EDITED_KEY");
    {
        VaultService other(store, std::make_shared<ScriptedAuthenticator>());
        other.unlock("elsewhere", ApprovalCapability::readSecrets);
        other.updateVariable(seeded.alpha, seeded.alphaFirst, "API_KEY", "changed elsewhere", "shared");
    }
    await(model->reload("Reloaded from Keychain"));
    settle();
    EXPECT_EQ(field("editKeyField"), "EDITED_KEY");
    EXPECT_EQ(field("editValueField"), "changed elsewhere");
    EXPECT_EQ(field("editScopeField"), "shared");
    // Another variable selected: the box holds that one, as stored.
    model->setSelectedVariableID(seeded.alphaSecond);
    settle();
    EXPECT_EQ(field("editKeyField"), "DB_URL");
    EXPECT_EQ(field("editValueField"), "alpha-secret-2");
}

TEST_F(EditVariableBoxTest, SaveIsDisabledWhileAnOperationRuns) {
    ASSERT_TRUE(enabled("saveEditButton"));
    prompt->holdPrompts();
    auto running = model->setVariable("OTHER", "1", "project");
    prompt->waitForPrompts(1);
    settle();
    EXPECT_FALSE(enabled("saveEditButton"));
    prompt->release();
    await(running);
    waitIdle();
    EXPECT_TRUE(enabled("saveEditButton"));
}

TEST_F(EditVariableBoxTest, RefusedSavesKeepWhatWasTyped) {
    struct Case {
        const char* name;
        QString key;
        QString value;
        std::string message;
    };
    const std::vector<Case> cases{
        {"taken key", "DB_URL", "x", "A variable named DB_URL already exists in this vault."},
        {"invalid key", "BAD-KEY", "x", "must start with a letter or underscore"},
        {"placeholder", "API_KEY", QString::fromUtf8("\u2022\u2022\u2022\u2022"),
         "looks like a redacted placeholder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->dismissError();
        const std::string before = storedText();
        setText("editKeyField", c.key);
        setText("editValueField", c.value);
        setText("editScopeField", "typed");
        click("saveEditButton");
        waitIdle();
        ASSERT_TRUE(model->errorMessage().has_value());
        EXPECT_NE(model->errorMessage()->find(c.message), std::string::npos) << *model->errorMessage();
        EXPECT_EQ(storedText(), before);
        EXPECT_EQ(field("editKeyField"), c.key);
        EXPECT_EQ(field("editValueField"), c.value);
        EXPECT_EQ(field("editScopeField"), "typed");
    }
}

TEST_F(EditVariableBoxTest, RemoveAsksFirstAndRemovesTheSelectedVariable) {
    setText("editKeyField", "NOT_SAVED");
    click("removeButton");
    ASSERT_TRUE(window->windowState().confirmations.variablePendingDelete.has_value());
    EXPECT_EQ(window->windowState().confirmations.variablePendingDelete->id, seeded.alphaFirst);
    QMessageBox* dialog = window->removeVariableDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(variableNamed(vault(seeded.alpha), "API_KEY"), nullptr);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : dialog->buttons())
        if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    waitIdle();
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "API_KEY"), nullptr);
    EXPECT_TRUE(window->windowState().composer.showEditControls);
}

TEST_F(EditVariableBoxTest, WithoutASelectedVariable) {
    model->setSelectedVariableID(std::nullopt);
    settle();
    // The project inspector stands in; the box's rules still hold for its state.
    EXPECT_TRUE(shown("projectInspector"));
    setText("editKeyField", "ORPHAN");
    click("resetButton");
    EXPECT_EQ(window->windowState().composer.editKey, "");
    EXPECT_FALSE(enabled("removeButton"));
    EXPECT_FALSE(enabled("saveEditButton"));
}

TEST_F(EditVariableBoxTest, BlankKeyDisablesSave) {
    setText("editKeyField", "   ");
    EXPECT_FALSE(enabled("saveEditButton"));
}

// A filter that hides the variable whose text the box holds keeps it selected, hidden, with that text, until
// it is saved or put back; the searches of the sidebar never touch it. Once the text is stored, the next
// change of the filter moves the selection to the next shown row, as it does when the box holds nothing.
TEST_F(EditVariableBoxTest, AFilterNeverThrowsAwayTypedText) {
    const auto selectedRows = [&] {
        QStringList rows;
        for (const QModelIndex& row : find<QTableView>("variableTable")->selectionModel()->selectedRows())
            rows << row.data().toString();
        return rows;
    };
    const auto expectHeld = [&](const QStringList& rows) {
        EXPECT_EQ(model->selectedVariableID(), seeded.alphaFirst);
        EXPECT_EQ(field("editKeyField"), "API_KEY_TYPED");
        EXPECT_EQ(field("editValueField"), "typed value");
        EXPECT_TRUE(shown("editVariableBox"));
        EXPECT_EQ(selectedRows(), rows);
    };
    typeKeys("editKeyField", "API_KEY_TYPED");
    typeKeys("editValueField", "typed value");

    typeKeys("variableFilterField", "DB");
    ASSERT_EQ(find<QTableView>("variableTable")->model()->rowCount(), 1);
    expectHeld({});
    for (const char* search : {"vaultSearchField", "allVariableSearchField"}) {
        SCOPED_TRACE(search);
        typeKeys(search, "DB");
        expectHeld({});
        typeKeys(search, "");
    }
    typeKeys("variableFilterField", "URL");
    expectHeld({});
    typeKeys("variableFilterField", "");
    expectHeld({"API_KEY"});

    // Saved while hidden: the box stays on the saved variable.
    typeKeys("variableFilterField", "DB");
    click("saveEditButton");
    waitIdle();
    settle();
    EXPECT_EQ(model->selectedVariableID(), seeded.alphaFirst);
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "API_KEY_TYPED")->value, "typed value");
    EXPECT_EQ(field("editKeyField"), "API_KEY_TYPED");
    // Nothing typed since: the next filter moves on.
    typeKeys("variableFilterField", "DB_");
    EXPECT_EQ(model->selectedVariableID(), seeded.alphaSecond);
    EXPECT_EQ(field("editKeyField"), "DB_URL");
    EXPECT_EQ(selectedRows(), QStringList{"DB_URL"});
}

// Reset puts the stored text back: a filter then moves the selection off the hidden row.
TEST_F(EditVariableBoxTest, AFilterMovesOnFromAVariableWhoseTextWasPutBack) {
    typeKeys("editValueField", "typed value");
    typeKeys("variableFilterField", "DB");
    EXPECT_EQ(model->selectedVariableID(), seeded.alphaFirst);
    click("resetButton");
    EXPECT_EQ(field("editValueField"), "alpha-secret-1");
    typeKeys("variableFilterField", "DB_");
    EXPECT_EQ(model->selectedVariableID(), seeded.alphaSecond);
    EXPECT_EQ(field("editKeyField"), "DB_URL");
}

} // namespace
} // namespace quorvel::testing
