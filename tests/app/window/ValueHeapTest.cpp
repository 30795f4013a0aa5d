#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/support/LiveHeap.hpp"
#include "app/window/RenameVaultDialog.hpp"
#include "app/window/SheetPresenter.hpp"
#include "app/window/WindowTestSupport.hpp"
#include "core/service/VaultService.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace quorvel::testing {
namespace {

using liveheap::occurrences;

// The window's flows leave a value only in the holders the architecture names: the service's state, its
// snapshots and the field it is typed into. Each value here is longer than a short string's inline buffer,
// so a copy of it is an allocation of its own or inside one.
class ValueHeap : public WindowFixture {
protected:
    void trigger(QMenu& menu, const char* action) {
        for (QAction* candidate : menu.actions())
            if (candidate->objectName() == QLatin1String(action))
                candidate->trigger();
        settle();
    }
    UploadExistingProjectDialog* scan(const std::filesystem::path& folder) {
        click("uploadProjectButton");
        UploadExistingProjectDialog* sheet = window->sheets().uploadSheet();
        EXPECT_NE(sheet, nullptr);
        click(sheet, "chooseFolderButton");
        dialogs->answer(folder);
        EXPECT_TRUE(settleUntil(
            [&] { return std::holds_alternative<scanstate::Completed>(model->dotenvScanState()); }));
        return sheet;
    }
};

TEST_F(ValueHeap, AFoundValueGoesWithTheUploadSheetAndOnlyUploadedOnesStay) {
    ScopedEnvironment home("HOME", dir.path().string());
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    dir.write("project/package.json", "{}");
    dir.write("project/.env", "KEPT_KEY=kept-found-value-1234\nDROPPED_KEY=dropped-found-value-1234\n");

    // Cancelled: nothing found stays.
    const std::size_t before = occurrences("kept-found-value-1234");
    UploadExistingProjectDialog* sheet = scan(dir / "project");
    ASSERT_NE(sheet, nullptr);
    EXPECT_GT(occurrences("dropped-found-value-1234"), 0u) << "the scan's result holds the found values";
    click(sheet, "cancelButton");
    EXPECT_EQ(occurrences("dropped-found-value-1234"), 0u);
    EXPECT_EQ(occurrences("kept-found-value-1234"), before);

    // Uploaded with one variable unticked: that one's value is nowhere once the upload ends.
    sheet = scan(dir / "project");
    ASSERT_NE(sheet, nullptr);
    const auto& files = std::get<scanstate::Completed>(model->dotenvScanState()).files;
    ASSERT_EQ(files.size(), 1u);
    for (const EnvVariable& variable : files.front().variables)
        if (variable.key == "DROPPED_KEY")
            window->windowState().sheets.selectedUploadVariableIDs.erase(
                uploadChoiceId(files.front().path, variable.id));
    window->renderNow();
    // Typing in the sheet's fields copies nothing of what it found.
    const std::size_t found = occurrences("dropped-found-value-1234");
    setText(sheet, "projectNameField", "project renamed");
    EXPECT_EQ(occurrences("dropped-found-value-1234"), found);
    click(sheet, "uploadButton");
    ASSERT_TRUE(settleUntil([&] { return model->status() == "Imported 1 variables from 1 files into 1 vaults"; }));
    EXPECT_EQ(occurrences("dropped-found-value-1234"), 0u);
    EXPECT_GT(occurrences("kept-found-value-1234"), 0u) << "the service holds what was uploaded";
}

TEST_F(ValueHeap, ConfirmationsHoldNoValueAndATypedValueIsHeldOnce) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    const std::string stored = "alpha-secret-1";
    // The seeded values fit a short string's inline buffer: what a copy adds is counted, not where it is.
    const std::size_t before = occurrences(stored);
    ASSERT_GT(before, 0u);

    trigger(*window->vaultContextMenu(ids.alpha), "renameVaultAction");
    ASSERT_NE(window->renameVaultDialog(), nullptr);
    EXPECT_EQ(occurrences(stored), before) << "the rename confirmation";
    click(window->renameVaultDialog(), "renameVaultCancelButton");

    trigger(*window->vaultContextMenu(ids.alpha), "deleteVaultAction");
    ASSERT_NE(window->deleteVaultDialog(), nullptr);
    EXPECT_EQ(occurrences(stored), before) << "the delete confirmation";
    click(window->deleteVaultDialog(), "deleteVaultDialogCancelButton");

    model->setSelectedVaultID(ids.alpha);
    model->setSelectedVariableID(ids.alphaFirst);
    settle();
    click("addVariablesPromptButton");
    click("editKeyButton");
    const std::size_t editing = occurrences(stored);
    click("removeButton");
    ASSERT_NE(window->removeVariableDialog(), nullptr);
    EXPECT_EQ(occurrences(stored), editing) << "the remove confirmation";
    click(window->removeVariableDialog(), "removeVariableDialogCancelButton");

    // Typed and not saved: held by the window's copy of the field only.
    setText("editValueField", "typed-but-never-saved-value");
    EXPECT_EQ(occurrences("typed-but-never-saved-value"), 1u);
}

// A save the prompt's cancel stops leaves the typed value where typing put it: what the save took of it at
// the press is gone with the save.
TEST_F(ValueHeap, ACancelledSaveAddsNoHolderOfTheTypedValue) {
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    click("addVariablesPromptButton");
    const std::string typed = "typed-then-cancelled-value-kept-in-the-field";
    setText("newKeyField", "CANCELLED");
    setText("newValueField", QString::fromStdString(typed));
    const std::size_t typing = occurrences(typed);
    prompt->cancel();
    click("saveSingleButton");
    ASSERT_TRUE(settleUntil([&] { return !model->isWorking() && model->errorMessage().has_value(); }));
    EXPECT_EQ(find<QLineEdit>("newValueField")->text().toStdString(), typed);
    EXPECT_EQ(occurrences(typed), typing);
}

// Shown in the inspector, a value is held once more only by the window's copy for the edit box.
TEST_F(ValueHeap, TheShownVariablesValueIsCopiedOnceForTheEditBox) {
    const Seeded ids = seed();
    const std::string value = "shown-in-the-inspector-value-1234";
    {
        VaultService service(store, std::make_shared<ScriptedAuthenticator>());
        service.unlock("seed", ApprovalCapability::readSecrets);
        service.setVariable(ids.beta, "SHOWN", value, "project");
    }
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    model->setSelectedVaultID(ids.alpha);
    settle();
    const std::size_t held = occurrences(value);
    model->setSelectedVaultID(ids.beta);
    const EnvVariable* shown = variableNamed(vault(ids.beta), "SHOWN");
    ASSERT_NE(shown, nullptr);
    model->setSelectedVariableID(shown->id);
    settle();
    EXPECT_EQ(occurrences(value), held + 1);
}

} // namespace
} // namespace quorvel::testing
