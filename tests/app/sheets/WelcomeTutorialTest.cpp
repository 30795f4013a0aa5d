/*
 * Tests of the welcome tutorial sheet: it appears only at a first start with no vault, each way
 * out marks it seen in the settings, and its buttons open the chosen sheet only after a fixed
 * pause. Delays run on the fixture's `delays` clock, so `delays->pass` moves time forward and
 * `settle` or `spinUntil` lets queued work run. The last test checks that a sheet opened over the
 * password prompt keeps the keyboard.
 */
#include "SheetsFixture.hpp"
#include "app/auth/PamPromptDialog.hpp"
#include "app/auth/QtPamConversation.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <future>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// Between closing the tutorial and opening the chosen sheet.
constexpr std::chrono::milliseconds pause = 150ms;

class WelcomeTutorial : public SheetsFixture {
protected:
    // Clears the seen flag in the settings the window reads, so each test starts as a first start
    // unless it seeds a vault.
    WelcomeTutorial() { settings->setValue("hasSeenWelcomeTutorial", false); }
};

TEST_F(WelcomeTutorial, ShownOnceWithoutVaultsAndEveryWayOutMarksItSeen) {
    WelcomeTutorialDialog* tutorial = presenter().tutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->size(), QSize(620, 540));
    EXPECT_EQ(tutorial->windowModality(), Qt::WindowModal);
    EXPECT_EQ(tutorial->parentWidget(), &shownWindow());
    EXPECT_EQ(textOf(tutorial, "sheetTitle"), "Quorvel");
    const std::vector<std::string> titles = {"Approve folders", "Review scan results", "Add shared API keys"};
    // The three step cards are named tutorialStep1 to tutorialStep3, and the first label of each
    // holds its title.
    for (int i = 0; i < 3; ++i) {
        auto* card = find<QWidget>(tutorial, ("tutorialStep" + std::to_string(i + 1)).c_str());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChildren<QLabel*>().at(0)->text().toStdString(),
                  titles[static_cast<std::size_t>(i)]);
    }
    // Showing the tutorial does not mark it seen; only leaving it does.
    EXPECT_FALSE(hasSeenWelcomeTutorial());

    // Return means "Later" even while the prominent scan button has the focus.
    auto* scan = find<QPushButton>(tutorial, "scanFoldersButton");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Return);
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_TRUE(hasSeenWelcomeTutorial());
    EXPECT_FALSE(state().sheets.showTutorial);
    // Twice the pause is well past the moment a chosen sheet would open, so an empty request list
    // and no upload sheet show that nothing was scheduled.
    delays->pass(2 * pause);
    settle();
    EXPECT_TRUE(dialogs->requests.empty());
    EXPECT_EQ(presenter().uploadSheet(), nullptr);

    // A new window over the same settings, still without a vault, does not show it again.
    window.reset();
    // After `window.reset()`, `shownWindow()` gives a new window, and the flag stored by the first
    // one keeps the tutorial away.
    EXPECT_EQ(shownWindow().sheets().tutorial(), nullptr);
}

TEST_F(WelcomeTutorial, EscapeIsNoWayOutAndTheTitleBarCloseMarksItSeen) {
    WelcomeTutorialDialog* tutorial = presenter().tutorial();
    ASSERT_NE(tutorial, nullptr);
    QTest::keyClick(tutorial, Qt::Key_Escape);
    // Escape leaves the same dialog open and unmarked.
    EXPECT_EQ(presenter().tutorial(), tutorial);
    QCloseEvent close;
    // A close event sent straight to the dialog, as the title bar's close delivers it.
    QCoreApplication::sendEvent(tutorial, &close);
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_TRUE(hasSeenWelcomeTutorial());
}

TEST_F(WelcomeTutorial, NotShownWhenAVaultExists) {
    // With a vault seeded the tutorial is withheld, and the flag stays false because nothing was
    // shown.
    seed();
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_FALSE(hasSeenWelcomeTutorial());
}

TEST_F(WelcomeTutorial, ScanClosesItThenOpensTheUploadSheetAndTheApprovalPanel) {
    click(presenter().tutorial(), "scanFoldersButton");
    EXPECT_EQ(presenter().tutorial(), nullptr);
    EXPECT_TRUE(hasSeenWelcomeTutorial());
    EXPECT_EQ(presenter().uploadSheet(), nullptr) << "the next sheet waits until the tutorial has gone";
    // 149ms have passed, one short of the pause, so the sheet must still be absent; the next 1ms
    // reaches exactly 150ms.
    delays->pass(pause - 1ms);
    settle();
    EXPECT_EQ(presenter().uploadSheet(), nullptr);
    EXPECT_TRUE(dialogs->requests.empty());

    delays->pass(1ms);
    // Time has passed, but the open still has to run, so the event loop is spun until the sheet
    // appears.
    ASSERT_TRUE(spinUntil([&] { return presenter().uploadSheet() != nullptr; }));
    ASSERT_EQ(dialogs->requests.size(), 1u);
    const auto& request = dialogs->requests.front();
    EXPECT_EQ(request.parent, presenter().uploadSheet());
    EXPECT_EQ(request.request.startDirectory, (home / "Code").string());
    EXPECT_EQ(request.request.title.toStdString(), "Approve a folder for Quorvel to scan for .env files.");
    EXPECT_EQ(request.request.acceptLabel.toStdString(), "Approve Folder");

    // A cancelled panel leaves the sheet as prepared, and no scan starts.
    dialogs->answer(std::nullopt);
    auto* upload = presenter().uploadSheet();
    EXPECT_EQ(textOf(upload, "projectNameField"), "");
    EXPECT_EQ(textOf(upload, "projectFolderField"), (home / "Code").string());
    EXPECT_TRUE(std::holds_alternative<scanstate::Idle>(model->dotenvScanState()));
    EXPECT_EQ(textOf(upload, "scanStatusLabel"), "Not scanned");
}

TEST_F(WelcomeTutorial, UploadAndCreateOpenTheirSheetsAfterThePause) {
    click(presenter().tutorial(), "createProjectButton");
    EXPECT_EQ(presenter().createProjectSheet(), nullptr);
    delays->pass(pause);
    ASSERT_TRUE(spinUntil([&] { return presenter().createProjectSheet() != nullptr; }));
    EXPECT_TRUE(dialogs->requests.empty());
    EXPECT_TRUE(hasSeenWelcomeTutorial());

    window.reset();
    // A new window with the flag cleared again brings the tutorial back for the upload button.
    settings->setValue("hasSeenWelcomeTutorial", false);
    click(presenter().tutorial(), "uploadProjectButton");
    delays->pass(pause);
    ASSERT_TRUE(spinUntil([&] { return presenter().uploadSheet() != nullptr; }));
    EXPECT_TRUE(dialogs->requests.empty());
    EXPECT_TRUE(hasSeenWelcomeTutorial());
}

TEST_F(WelcomeTutorial, SidebarOpenersNeitherWaitNorMarkTheTutorialSeen) {
    // Seeding keeps the tutorial away, so the sidebar buttons are the only openers here.
    seed();
    openFromSidebar("createProjectButton");
    EXPECT_NE(presenter().createProjectSheet(), nullptr);
    openFromSidebar("uploadProjectButton");
    EXPECT_NE(presenter().uploadSheet(), nullptr);
    EXPECT_FALSE(hasSeenWelcomeTutorial());
}

// A sheet opened over the password prompt blocks the prompt in turn; a prompt that took the keyboard back
// from it would leave the two passing the focus to each other and neither taking a key.
using PromptUnderASheet = SheetsFixture;

TEST_F(PromptUnderASheet, TheSheetKeepsTheKeyboard) {
    QtPamConversation conversation;
    conversation.setWindow(&shownWindow());
    // `ask` blocks until the prompt is answered, so it runs on its own thread while this thread's
    // event loop drives the dialog.
    auto question = std::async(std::launch::async, [&conversation] {
        SecretText answer;
        try {
            conversation.ask({"Unlock Quorvel.", "Password:", "Cancel", false}, answer);
        } catch (const DeviceAuthError&) {
            // The close below cancels it.
        }
    });
    ASSERT_TRUE(spinUntil([&] { return conversation.currentDialog() != nullptr; }));
    PamPromptDialog* prompt = conversation.currentDialog();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == prompt; }));

    // Opens the create project sheet straight through the sheet state and a render, over the
    // prompt.
    state().sheets.showNewProjectCreator = true;
    shownWindow().renderNow();
    QWidget* sheet = presenter().createProjectSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == sheet; }));
    // After everything queued has run, the sheet must still be active, so the focus did not pass
    // back to the prompt.
    settle();
    EXPECT_EQ(QApplication::activeWindow(), sheet);

    // Closing the conversation cancels `ask`, which throws `DeviceAuthError` on its thread; the
    // wait ensures the thread has finished before `conversation` is destroyed.
    conversation.close();
    question.wait();
}

} // namespace
} // namespace quorvel::testing
