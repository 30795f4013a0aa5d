/*
 * Tests the export sheet, which lists a vault's variable names with a tick for each and copies the
 * ticked ones to the clipboard. open() shows the window, selects the vault, asks it to prepare the
 * picker and renders at once, so that the presenter's sheet exists before it is returned. The
 * ticked ids live in state().sheets.selectedExportVariableIDs, and the count label, the export
 * button and the exported lines all follow them. The seed gives vault alpha two variables and
 * vault beta one, named TOKEN. The last tests call the service's exportDotenv directly to check
 * the written file's mode and its refusal of links and folders.
 */
#include "SheetsFixture.hpp"
#include "app/logic/ExportSelection.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "core/service/VaultService.hpp"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

namespace quorvel::testing {
namespace {

class ExportVariables : public SheetsFixture {
protected:
    ExportVariablesDialog* open(const Uuid& vault) {
        shownWindow();
        model->setSelectedVaultID(vault);
        shownWindow().prepareExportPicker();
        shownWindow().renderNow();
        return presenter().exportSheet();
    }
    bool canExport(ExportVariablesDialog* sheet) {
        return find<QPushButton>(sheet, "exportSelectedButton")->isEnabled();
    }
};

TEST_F(ExportVariables, ExportsTheTickedKeysInVaultOrderToTheClipboard) {
    const auto ids = seed();
    auto* sheet = open(ids.alpha);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(540, 520));
    EXPECT_EQ(textOf(sheet, "vaultNameLabel"), "alpha");
    // Every variable starts ticked.
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "2 of 2 selected");
    // Names and scopes only: no value anywhere in the sheet's texts.
    for (const auto* widget : sheet->findChildren<QWidget*>()) {
        for (const auto& text :
             {widget->toolTip(), widget->accessibleName(), widget->property("text").toString()})
            EXPECT_FALSE(text.contains("secret")) << widget->objectName().toStdString();
    }
    // Neither key exports or closes the sheet.
    QTest::keyClick(sheet, Qt::Key_Return);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(presenter().exportSheet(), sheet);
    EXPECT_TRUE(clipboard->copies.empty());

    auto* first = sheet->checkBoxFor(ids.alphaFirst);
    ASSERT_NE(first, nullptr);
    // A click on the row's label toggles it like the box.
    QTest::mouseClick(first->parentWidget(), Qt::LeftButton, {}, first->parentWidget()->rect().center());
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "1 of 2 selected");
    // Two clicks on the box cancel out, leaving the count as before.
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "1 of 2 selected");
    click(sheet, "clearButton");
    EXPECT_FALSE(canExport(sheet));
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "0 of 2 selected");
    click(sheet, "selectAllButton");
    EXPECT_TRUE(sheet->checkBoxFor(ids.alphaFirst)->isChecked());
    // Unticks the first variable again, so only the second one is exported.
    QTest::mouseClick(sheet->checkBoxFor(ids.alphaFirst), Qt::LeftButton);

    click(sheet, "exportSelectedButton");
    EXPECT_EQ(presenter().exportSheet(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !clipboard->copies.empty(); }));
    // Only the second variable's line reaches the clipboard.
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"DB_URL=alpha-secret-2\n", true}));
    EXPECT_EQ(state().sheets.selectedExportVariableIDs, (std::set<Uuid>{ids.alphaSecond}))
        << "kept after the export";
}

TEST_F(ExportVariables, TicksThatMatchNothingExportNothing) {
    const auto ids = seed();
    auto* sheet = open(ids.alpha);
    const Uuid foreign = ids.betaFirst;
    // Emitted directly, as the sheet would on an edit, with an id from vault beta that matches
    // nothing in alpha.
    emit sheet->selectionEdited({foreign});
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "0 of 2 selected");
    EXPECT_FALSE(canExport(sheet));
    // Even a press that got through sends no empty key list, which would mean every variable.
    emit sheet->exportRequested();
    EXPECT_EQ(presenter().exportSheet(), nullptr);
    // Waits for any queued work and delivered results before checking that nothing was copied.
    servicePool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(clipboard->copies.empty());
    EXPECT_FALSE(model->isWorking());
}

TEST_F(ExportVariables, NoVariablesAndPruning) {
    const auto ids = seed();
    auto* sheet = open(ids.beta);
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "1 of 1 selected");
    // Deletes beta's only variable while its sheet is open.
    await(model->deleteVariable(ids.betaFirst, "TOKEN"));
    settle();
    EXPECT_TRUE(state().sheets.selectedExportVariableIDs.empty()) << "ids that left the vault are dropped";
    EXPECT_EQ(textOf(sheet, "exportCountLabel"), "0 of 0 selected");
    // The empty-list note shows, and the vault block stays visible because a vault is still
    // selected.
    EXPECT_TRUE(find<QWidget>(sheet, "noVariables")->isVisible());
    EXPECT_TRUE(find<QWidget>(sheet, "vaultBlock")->isVisible());
    EXPECT_FALSE(canExport(sheet));
    click(sheet, "cancelButton");
    EXPECT_EQ(presenter().exportSheet(), nullptr);

    // The sheet itself without any vault.
    ExportVariablesDialog bare(&shownWindow());
    // No vault and one random ticked id: nothing matches, so the count reads zero of zero.
    bare.setInputs({std::nullopt, {Uuid::random()}});
    EXPECT_EQ(textOf(&bare, "exportCountLabel"), "0 of 0 selected");
    // isVisibleTo is used because the bare sheet itself is never shown.
    EXPECT_FALSE(find<QWidget>(&bare, "vaultBlock")->isVisibleTo(&bare));
    EXPECT_FALSE(find<QPushButton>(&bare, "exportSelectedButton")->isEnabled());
}

TEST_F(ExportVariables, TheTickedKeysGoToAPrivateFileAndNeverThroughALinkOrIntoAFolder) {
    const auto ids = seed();
    auto* sheet = open(ids.alpha);
    QTest::mouseClick(sheet->checkBoxFor(ids.alphaFirst), Qt::LeftButton);
    // Maps the ticked ids to key names in vault order; only DB_URL remains ticked.
    const auto keys = selectedExportKeys(model->selectedVault(), state().sheets.selectedExportVariableIDs);
    ASSERT_EQ(keys, std::vector<std::string>{"DB_URL"});

    const auto target = dir / "out" / "app.env";
    std::filesystem::create_directories(target.parent_path());
    const auto receipt = model->service()->exportDotenv(ids.alpha, target.string(), keys, std::nullopt);
    EXPECT_EQ(readFile(target), "DB_URL=alpha-secret-2\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Permission bits 0600: read and write for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(receipt.keys, keys);

    // A link to a file outside the folder and a directory named like an env file; both must be
    // refused with the same message.
    dir.write("victim.env", "KEEP=1\n");
    std::filesystem::create_symlink(dir / "victim.env", dir / "out" / "link.env");
    std::filesystem::create_directories(dir / "out" / "folder.env");
    for (const auto& bad : {dir / "out" / "link.env", dir / "out" / "folder.env"}) {
        try {
            model->service()->exportDotenv(ids.alpha, bad.string(), keys, std::nullopt);
            ADD_FAILURE() << bad;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "The export target must be a regular file.");
        }
    }
    // The link's target is unchanged, and the directory is left empty.
    EXPECT_EQ(readFile(dir / "victim.env"), "KEEP=1\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out" / "folder.env"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out" / "folder.env"));
}

TEST_F(ExportVariables, TheListTakesTheRoomOfTheSheet) {
    // The shared check, run under the "desktop" name.
    expectTheExportListTakesTheRoom("desktop");
}

} // namespace
} // namespace quorvel::testing
