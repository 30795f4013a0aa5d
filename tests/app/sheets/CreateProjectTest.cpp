/*
 * Tests the create-project sheet opened from the sidebar: its size and default fields, when the
 * create button is enabled, and that Return and Escape do nothing. A create click closes the sheet
 * first, and the model then makes the folder, its .env file and a vault tracking it; the tests
 * also cover refused names, the folder chooser, and field frames that stay visible across
 * appearance changes. open() clicks the sidebar button and returns whatever sheet the presenter
 * holds, and canCreate reads the create button's enabled state.
 */
#include "SheetsFixture.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/support/Screenshots.hpp"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quorvel::testing {
namespace {

class CreateProject : public SheetsFixture {
protected:
    // Returns null when no sheet opened, which is why callers assert on the pointer.
    CreateProjectDialog* open() {
        openFromSidebar("createProjectButton");
        return presenter().createProjectSheet();
    }
    bool canCreate(CreateProjectDialog* sheet) {
        return find<QPushButton>(sheet, "createFolderButton")->isEnabled();
    }
};

TEST_F(CreateProject, CreatesTheFolderItsEnvFileAndATrackingVault) {
    // With a Documents folder present, the parent folder field defaults to it; without one it
    // defaults to home, as the next test shows.
    std::filesystem::create_directories(home / "Documents");
    auto* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(520, 330));
    EXPECT_EQ(textOf(sheet, "projectNameField"), "");
    EXPECT_EQ(textOf(sheet, "parentFolderField"), (home / "Documents").string());
    EXPECT_FALSE(canCreate(sheet));

    // Surrounding spaces still count as a name; the vault below is named "shop" without them.
    typeKeys(sheet, "projectNameField", "  shop  ");
    EXPECT_TRUE(canCreate(sheet));
    // Return in a field creates nothing; Escape cancels nothing.
    QTest::keyClick(find<QLineEdit>(sheet, "projectNameField"), Qt::Key_Return);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Neither key closed the sheet or replaced it.
    EXPECT_EQ(presenter().createProjectSheet(), sheet);

    click(sheet, "createFolderButton");
    // The presenter drops the sheet at once; the model's work runs afterwards, so the vault is
    // awaited.
    EXPECT_EQ(presenter().createProjectSheet(), nullptr) << "the sheet closes before the work starts";
    ASSERT_TRUE(spinUntil([&] { return model->state().vaults.size() == 1; }));
    const auto project = home / "Documents" / "shop";
    EXPECT_TRUE(std::filesystem::is_regular_file(project / ".env"));
    const auto& vault = model->state().vaults.front();
    EXPECT_EQ(vault.name, "shop");
    EXPECT_EQ(vault.projectPath, project.string());
    EXPECT_EQ(vault.dotenvFileName, ".env");
    // The status line names the project and the file created.
    EXPECT_EQ(model->status(), "Created shop with .env");
}

TEST_F(CreateProject, BlankTextsKeepTheButtonDisabled) {
    auto* sheet = open();
    EXPECT_EQ(textOf(sheet, "parentFolderField"), home.string()) << "no Documents folder";
    // A tab cannot be typed into a field, only pasted.
    setText(sheet, "projectNameField", QString(" \t "));
    // Whitespace only, including a pasted tab, leaves the name blank.
    EXPECT_FALSE(canCreate(sheet));
    typeKeys(sheet, "projectNameField", QString("\u2003"));
    // An em space counts as blank as well.
    EXPECT_FALSE(canCreate(sheet));
    typeKeys(sheet, "projectNameField", "app");
    typeKeys(sheet, "parentFolderField", "  ");
    // A valid name with a blank parent folder still keeps the button disabled.
    EXPECT_FALSE(canCreate(sheet));
}

TEST_F(CreateProject, RefusedNamesAndAnExistingFolderCreateNothing) {
    std::filesystem::create_directories(home / "taken");
    // Each name passes the sheet's blank check, so it is the model that refuses it: the two dot
    // names, a name holding a slash, and an existing folder.
    for (const char* name : {".", "..", "a/b", "taken"}) {
        auto* sheet = open();
        typeKeys(sheet, "projectNameField", name);
        ASSERT_TRUE(canCreate(sheet)) << name;
        click(sheet, "createFolderButton");
        // The message must be non-empty and must not contain the word "secret".
        ASSERT_TRUE(spinUntil([&] { return model->errorMessage().has_value(); })) << name;
        EXPECT_FALSE(model->errorMessage()->empty());
        EXPECT_EQ(model->errorMessage()->find("secret"), std::string::npos);
        // Dismissed before the next pass, so the next wait sees a new error rather than this one.
        model->dismissError();
        EXPECT_TRUE(model->state().vaults.empty()) << name;
    }
    // No folder was made for "a/b", and no .env was written into the existing folder.
    EXPECT_FALSE(std::filesystem::exists(home / "a"));
    EXPECT_FALSE(std::filesystem::exists(home / "taken" / ".env"));
    // The sheet opens fresh and usable after a refusal.
    auto* sheet = open();
    EXPECT_EQ(textOf(sheet, "projectNameField"), "");
    typeKeys(sheet, "projectNameField", "fresh");
    EXPECT_TRUE(canCreate(sheet));
}

// The chooser starts in the typed "~/work" expanded under home and is parented to the sheet; a
// cancelled answer leaves the typed text, and a chosen folder replaces it.
TEST_F(CreateProject, ChooseStartsInTheExpandedFolderAndOnlyOkChangesIt) {
    auto* sheet = open();
    typeKeys(sheet, "parentFolderField", "~/work");
    click(sheet, "chooseFolderButton");
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].request.startDirectory, (home / "work").string());
    EXPECT_EQ(dialogs->requests[0].parent, sheet);
    EXPECT_TRUE(dialogs->requests[0].request.title.isEmpty());
    EXPECT_TRUE(dialogs->requests[0].request.acceptLabel.isEmpty());
    // dialogs records each request; answering nullopt acts as a cancel.
    dialogs->answer(std::nullopt);
    EXPECT_EQ(textOf(sheet, "parentFolderField"), "~/work");
    click(sheet, "chooseFolderButton");
    dialogs->answer(dir / "elsewhere");
    EXPECT_EQ(textOf(sheet, "parentFolderField"), (dir / "elsewhere").string());
    EXPECT_EQ(presenter().createProjectSheet(), sheet);

    click(sheet, "cancelButton");
    EXPECT_EQ(presenter().createProjectSheet(), nullptr);
    EXPECT_TRUE(model->state().vaults.empty());
}

// Each field's frame stands out from the sheet behind it, also once the appearance changes under an open
// sheet: Fusion's own outline is darker than the window, and on a dark sheet no field could be seen.
TEST_F(CreateProject, TheFieldsShowInEitherAppearance) {
    auto* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // Dark again after light checks the sheet following a change back, not only its first
    // appearance.
    for (const Appearance appearance : {Appearance::dark, Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const ScopedAppearance forced(appearance);
        settle();
        QImage image(sheet->size(), QImage::Format_ARGB32);
        sheet->render(&image);
        for (const char* name : {"projectNameField", "parentFolderField"}) {
            const auto* field = find<QLineEdit>(sheet, name);
            // The field's left edge at half its height, in sheet coordinates, where the frame is
            // drawn.
            const QPoint edge = field->mapTo(sheet, QPoint(0, field->height() / 2));
            const QColor frame = image.pixelColor(edge);
            // Three pixels further left lies outside the field, on the sheet's own background.
            const QColor behind = image.pixelColor(edge - QPoint(3, 0));
            EXPECT_GE(colorDistance(frame, behind), 60)
                << name << ": frame " << frame.name().toStdString() << " on " << behind.name().toStdString();
        }
    }
}

} // namespace
} // namespace quorvel::testing
