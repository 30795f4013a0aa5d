#include "SheetsFixture.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quorvel::testing {
namespace {

class WelcomeTutorial : public SheetsFixture {};

TEST_F(WelcomeTutorial, ShownOnceWithoutVaultsAndEveryWayOutMarksItSeen) {
    presenter().windowAppeared();
    WelcomeTutorialDialog* tutorial = presenter().tutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->size(), QSize(620, 540));
    EXPECT_EQ(tutorial->windowModality(), Qt::WindowModal);
    EXPECT_EQ(tutorial->parentWidget(), window.get());
    EXPECT_EQ(textOf(tutorial, "sheetTitle"), "Quorvel");
    const std::vector<std::string> titles = {"Approve folders", "Review scan results", "Add shared API keys"};
    for (int i = 0; i < 3; ++i) {
        auto* card = find<QWidget>(tutorial, ("tutorialStep" + std::to_string(i + 1)).c_str());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChildren<QLabel*>().at(1)->text().toStdString(),
                  titles[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(presenter().hasSeenWelcomeTutorial());

    // Return means "Later" even while the prominent scan button has the focus.
    auto* scan = find<QPushButton>(tutorial, "scanFoldersButton");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Return);
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_TRUE(presenter().hasSeenWelcomeTutorial());
    settle();
    EXPECT_TRUE(folders->requests.empty());
    EXPECT_EQ(presenter().uploadSheet(), nullptr);

    // A new window over the same settings, still without a vault, does not show it again.
    SheetPresenter again(*model, window.get(), *settings, folders);
    again.windowAppeared();
    EXPECT_EQ(again.tutorial(), nullptr);
}

TEST_F(WelcomeTutorial, TheTitleBarCloseAndEscapeBehave) {
    presenter().windowAppeared();
    WelcomeTutorialDialog* tutorial = presenter().tutorial();
    ASSERT_NE(tutorial, nullptr);
    QTest::keyClick(tutorial, Qt::Key_Escape);
    EXPECT_EQ(presenter().tutorial(), tutorial) << "Escape is no way out";
    QCloseEvent close;
    QCoreApplication::sendEvent(tutorial, &close);
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_TRUE(presenter().hasSeenWelcomeTutorial());
}

TEST_F(WelcomeTutorial, NotShownWhenAVaultExistsOrItWasSeen) {
    seed();
    unlocked();
    presenter().windowAppeared();
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_FALSE(presenter().hasSeenWelcomeTutorial());

    settings->setValue("hasSeenWelcomeTutorial", true);
    AppModelHarness empty;
    empty.unlocked();
    SheetPresenter other(*empty.model, window.get(), *settings, folders);
    other.windowAppeared();
    EXPECT_EQ(other.tutorial(), nullptr);
}

TEST_F(WelcomeTutorial, ScanClosesItThenOpensTheUploadSheetAndTheApprovalPanel) {
    std::filesystem::create_directories(home / "Code");
    presenter().windowAppeared();
    click(presenter().tutorial(), "scanFoldersButton");
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_TRUE(presenter().hasSeenWelcomeTutorial());
    EXPECT_EQ(presenter().uploadSheet(), nullptr) << "the next sheet waits until the tutorial has gone";

    ASSERT_TRUE(spinUntil([&] { return presenter().uploadSheet() != nullptr; }));
    ASSERT_EQ(folders->requests.size(), 1u);
    const auto& request = folders->requests.front();
    EXPECT_EQ(request.parent, presenter().uploadSheet());
    EXPECT_EQ(request.request.startDirectory, (home / "Code").string());
    EXPECT_EQ(request.request.message.toStdString(), "Approve a folder for Quorvel to scan for .env files.");
    EXPECT_EQ(request.request.acceptLabel.toStdString(), "Approve Folder");

    // A cancelled panel leaves the sheet as prepared, and no scan starts.
    folders->answer(std::nullopt);
    auto* upload = presenter().uploadSheet();
    EXPECT_EQ(textOf(upload, "projectNameField"), "");
    EXPECT_EQ(find<QLineEdit>(upload, "projectFolderField")->text().toStdString(), (home / "Code").string());
    EXPECT_TRUE(std::holds_alternative<scanstate::Idle>(model->dotenvScanState()));
    EXPECT_EQ(textOf(upload, "scanStatusLabel"), "Not scanned");
}

TEST_F(WelcomeTutorial, UploadAndCreateOpenTheirSheetsAfterThePause) {
    presenter().windowAppeared();
    click(presenter().tutorial(), "createProjectButton");
    EXPECT_EQ(presenter().createProjectSheet(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return presenter().createProjectSheet() != nullptr; }));
    EXPECT_TRUE(folders->requests.empty());
    EXPECT_TRUE(presenter().hasSeenWelcomeTutorial());

    settings->setValue("hasSeenWelcomeTutorial", false);
    SheetPresenter other(*model, window.get(), *settings, folders);
    other.windowAppeared();
    click(other.tutorial(), "uploadProjectButton");
    ASSERT_TRUE(spinUntil([&] { return other.uploadSheet() != nullptr; }));
    EXPECT_TRUE(folders->requests.empty());
    EXPECT_TRUE(other.hasSeenWelcomeTutorial());
}

TEST_F(WelcomeTutorial, SidebarOpenersNeitherWaitNorMarkTheTutorialSeen) {
    presenter().openCreateProject();
    EXPECT_NE(presenter().createProjectSheet(), nullptr);
    presenter().openUploadProject();
    EXPECT_NE(presenter().uploadSheet(), nullptr);
    EXPECT_FALSE(presenter().hasSeenWelcomeTutorial());
}

} // namespace
} // namespace quorvel::testing
