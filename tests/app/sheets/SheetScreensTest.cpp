// Every sheet on the screen the run was given (QUORVEL_SHEET_SCREEN names it): 1920×1080 pixels at 200 %,
// 960×540 to the program and lower than the upload sheet, or 1024×700 at 100 %. A sheet stays on the
// screen with its buttons, lays out without a cut control, and scrolls its content to whatever control
// the keyboard reaches.
#include "SheetsFixture.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "app/support/LayoutChecks.hpp"
#include "app/support/Screenshots.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace quorvel::testing {
namespace {

// Formats a rectangle as "WxH at X,Y" for failure messages, so 300 by 20 at 10,40 gives "300x20 at
// 10,40".
std::string text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) +
           "," + std::to_string(r.y());
}

class SheetScreens : public SheetsFixture {
protected:
    // Where `sheet` falls short of the screen, one line each.
    void expectFitsTheScreen(QWidget* sheet, const std::string& where) {
        ASSERT_NE(sheet, nullptr) << where;
        SCOPED_TRACE(where);
        // Waits until the sheet is exposed, so that its screen and frame geometry are final before
        // they are measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        settle();
        // availableGeometry is the part of the screen left to windows, in device-independent
        // pixels.
        const QRect room = sheet->screen()->availableGeometry();
        EXPECT_TRUE(room.contains(sheet->frameGeometry()))
            << "the sheet is " << text(sheet->frameGeometry()) << " on a screen of " << text(room);
        auto* scroll = find<QScrollArea>(sheet, "sheetScrollArea");
        ASSERT_NE(scroll, nullptr);
        for (auto* button : sheet->findChildren<QAbstractButton*>()) {
            // Buttons inside the scroll area may lie scrolled out of view; they are checked by the
            // tab walk below instead, so only buttons outside it must be on the screen.
            if (!button->isVisible() || scroll->isAncestorOf(button))
                continue;
            const QRect global(button->mapToGlobal(QPoint()), button->size());
            EXPECT_TRUE(room.contains(global))
                << button->objectName().toStdString() << " is at " << text(global);
        }
        // layoutFaults reports each cut or overlapping control as one line.
        for (const std::string& fault : layoutFaults(*sheet))
            ADD_FAILURE() << fault;
        saveScreenshot(*sheet,
                       QStringLiteral("sheet-%1-%2")
                           .arg(QString::fromStdString(where), qEnvironmentVariable("QUORVEL_SHEET_SCREEN")));
        // Tab through the sheet: each control it reaches in the content is scrolled into view.
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        QWidget* control = first;
        // At most 60 presses, so a focus chain that never returns to the first control still ends.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(control, Qt::Key_Tab);
            control = QApplication::focusWidget();
            ASSERT_NE(control, nullptr);
            // Back at the first control means the whole chain has been visited.
            if (control == first)
                break;
            // Controls outside the scrolled content, such as footer buttons, are skipped here.
            if (!scroll->widget()->isAncestorOf(control))
                continue;
            // The control's rectangle in viewport coordinates; it must lie wholly inside the
            // viewport.
            const QRect shown(control->mapTo(scroll->viewport(), QPoint()), control->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                << control->objectName().toStdString() << " is " << text(shown) << " in a viewport of "
                << text(scroll->viewport()->rect());
        }
    }
};

TEST_F(SheetScreens, TheScreenIsTheOneAskedFor) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool hidpi = qEnvironmentVariable("QUORVEL_SHEET_SCREEN") == "hidpi";
    EXPECT_EQ(screen->devicePixelRatio(), hidpi ? 2.0 : 1.0);
    // Device-independent size times the ratio gives device pixels: 960×540 times 2 for hidpi,
    // 1024×700 times 1 otherwise.
    EXPECT_EQ(screen->availableGeometry().size() * screen->devicePixelRatio(),
              hidpi ? QSize(1920, 1080) : QSize(1024, 700));
}

TEST_F(SheetScreens, TheWelcomeSheetFits) {
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    // Cleared, so the presenter shows the welcome tutorial.
    settings->setValue("hasSeenWelcomeTutorial", false);
    expectFitsTheScreen(presenter().tutorial(), "welcome");
}

TEST_F(SheetScreens, TheExportAndCreateSheetsFit) {
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    const auto ids = seed();
    shownWindow();
    model->setSelectedVaultID(ids.alpha);
    shownWindow().prepareExportPicker();
    // The same order that opens the export sheet: select the vault, prepare the picker, then
    // render.
    window->renderNow();
    expectFitsTheScreen(presenter().exportSheet(), "export");
    // Closes the export sheet before the create sheet is opened.
    click(presenter().exportSheet(), "cancelButton");

    openFromSidebar("createProjectButton");
    expectFitsTheScreen(presenter().createProjectSheet(), "create");
}

TEST_F(SheetScreens, TheExportListTakesTheRoom) {
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    expectTheExportListTakesTheRoom(qEnvironmentVariable("QUORVEL_SHEET_SCREEN"));
}

// At its tallest: the list of all names under the note on a value left out.
TEST_F(SheetScreens, TheUploadSheetFits) {
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    // The CERT value spans several lines, which brings up the multi-line note; twelve more names
    // make the list long.
    std::string names = "CERT='-----BEGIN\nfake-body\n-----END'\n";
    for (int i = 1; i <= 12; ++i)
        names += "SERVICE_KEY_" + std::to_string(i) + "=fake-value\n";
    dir.write("work/app1/.env", names);
    // A second project, so the scan finds more than one file.
    dir.write("work/app2/.env", "TOKEN=fake-four\n");
    openFromSidebar("uploadProjectButton");
    UploadExistingProjectDialog* upload = presenter().uploadSheet();
    ASSERT_NE(upload, nullptr);
    click(upload, "chooseFolderButton");
    dialogs->answer(dir / "work");
    // Keeps processing events until the scan state is Completed, so the results are in the sheet.
    ASSERT_TRUE(
        settleUntil([&] { return std::holds_alternative<scanstate::Completed>(model->dotenvScanState()); }));
    click(upload, "allNamesModeButton");
    ASSERT_TRUE(find<QWidget>(upload, "multiLineValuesNote")->isVisible());
    expectFitsTheScreen(upload, "upload");
}

} // namespace
} // namespace quorvel::testing
