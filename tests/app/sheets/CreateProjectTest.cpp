#include "SheetsFixture.hpp"
#include "app/sheets/CreateProjectDialog.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quorvel::testing {
namespace {

class CreateProject : public SheetsFixture {
protected:
    CreateProjectDialog* open() {
        presenter().openCreateProject();
        return presenter().createProjectSheet();
    }
    void type(CreateProjectDialog* sheet, const char* field, const QString& text) {
        auto* edit = find<QLineEdit>(sheet, field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Typed as one key event, so text beyond ASCII arrives as a user's edit.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    }
    bool canCreate(CreateProjectDialog* sheet) {
        return find<QPushButton>(sheet, "createFolderButton")->isEnabled();
    }
};

TEST_F(CreateProject, CreatesTheFolderItsEnvFileAndATrackingVault) {
    std::filesystem::create_directories(home / "Documents");
    auto* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(520, 330));
    EXPECT_EQ(textOf(sheet, "projectNameField"), "");
    EXPECT_EQ(textOf(sheet, "parentFolderField"), (home / "Documents").string());
    EXPECT_FALSE(canCreate(sheet));

    type(sheet, "projectNameField", "  shop  ");
    EXPECT_TRUE(canCreate(sheet));
    // Return in a field creates nothing; Escape cancels nothing.
    QTest::keyClick(find<QLineEdit>(sheet, "projectNameField"), Qt::Key_Return);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(presenter().createProjectSheet(), sheet);

    click(sheet, "createFolderButton");
    EXPECT_EQ(presenter().createProjectSheet(), nullptr) << "the sheet closes before the work starts";
    ASSERT_TRUE(spinUntil([&] { return model->state().vaults.size() == 1; }));
    const auto project = home / "Documents" / "shop";
    EXPECT_TRUE(std::filesystem::is_regular_file(project / ".env"));
    const auto& vault = model->state().vaults.front();
    EXPECT_EQ(vault.name, "shop");
    EXPECT_EQ(vault.projectPath, project.string());
    EXPECT_EQ(vault.dotenvFileName, ".env");
    EXPECT_EQ(model->status(), "Created shop with .env");
}

TEST_F(CreateProject, BlankTextsKeepTheButtonDisabled) {
    auto* sheet = open();
    EXPECT_EQ(textOf(sheet, "parentFolderField"), home.string()) << "no Documents folder";
    for (const QString& blank : {QString(" \t "), QString("\u2003")}) {
        type(sheet, "projectNameField", blank);
        EXPECT_FALSE(canCreate(sheet));
    }
    type(sheet, "projectNameField", "app");
    type(sheet, "parentFolderField", "  ");
    EXPECT_FALSE(canCreate(sheet));
}

TEST_F(CreateProject, RefusedNamesAndAnExistingFolderCreateNothing) {
    std::filesystem::create_directories(home / "taken");
    for (const char* name : {".", "..", "a/b", "taken"}) {
        auto* sheet = open();
        type(sheet, "projectNameField", name);
        ASSERT_TRUE(canCreate(sheet)) << name;
        click(sheet, "createFolderButton");
        ASSERT_TRUE(spinUntil([&] { return model->errorMessage().has_value(); })) << name;
        EXPECT_FALSE(model->errorMessage()->empty());
        EXPECT_EQ(model->errorMessage()->find("secret"), std::string::npos);
        model->dismissError();
        EXPECT_TRUE(model->state().vaults.empty()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(home / "a"));
    EXPECT_FALSE(std::filesystem::exists(home / "taken" / ".env"));
    // The sheet opens fresh and usable after a refusal.
    auto* sheet = open();
    EXPECT_EQ(textOf(sheet, "projectNameField"), "");
    type(sheet, "projectNameField", "fresh");
    EXPECT_TRUE(canCreate(sheet));
}

TEST_F(CreateProject, ChooseStartsInTheExpandedFolderAndOnlyOkChangesIt) {
    auto* sheet = open();
    type(sheet, "parentFolderField", "~/work");
    click(sheet, "chooseFolderButton");
    ASSERT_EQ(folders->requests.size(), 1u);
    EXPECT_EQ(folders->requests[0].request.startDirectory, (home / "work").string());
    EXPECT_EQ(folders->requests[0].parent, sheet);
    EXPECT_TRUE(folders->requests[0].request.message.isEmpty());
    EXPECT_TRUE(folders->requests[0].request.acceptLabel.isEmpty());
    folders->answer(std::nullopt);
    EXPECT_EQ(textOf(sheet, "parentFolderField"), "~/work");
    click(sheet, "chooseFolderButton");
    folders->answer((dir / "elsewhere").string());
    EXPECT_EQ(textOf(sheet, "parentFolderField"), (dir / "elsewhere").string());
    EXPECT_EQ(presenter().createProjectSheet(), sheet);

    click(sheet, "cancelButton");
    EXPECT_EQ(presenter().createProjectSheet(), nullptr);
    EXPECT_TRUE(model->state().vaults.empty());
}

} // namespace
} // namespace quorvel::testing
