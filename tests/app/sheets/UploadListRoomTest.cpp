// The upload sheet's result list at the sheet's own size: it takes the room the sheet leaves it, so that a
// scan with many names does not have to be paged through row by row, even under the note on values left
// out. On a screen with less room than the sheet (1920×1080 at 200 %, where it is also run) the sheet
// scrolls its content and the list keeps room for three whole rows.
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/UploadResultsModel.hpp"
#include "app/sheets/UploadResultsView.hpp"
#include "app/support/LayoutChecks.hpp"
#include "app/support/Screenshots.hpp"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

// One project with 24 names and two values that span lines, which the note under the list names.
std::vector<DetectedDotenvFile> manyNames() {
    std::vector<EnvVariable> variables;
    for (int i = 1; i <= 24; ++i)
        variables.push_back({Uuid::random(), "SERVICE_KEY_" + std::to_string(i), "fake-value", "project",
                             makeUtcDate(2026, 1, 5)});
    return {DetectedDotenvFile(".env", "/home/dev/Code/shop/.env", "/home/dev/Code/shop",
                               std::move(variables), {{"CERT", 3, 9}, {"KEY", 11, 20}})};
}

// The rows that the list shows whole.
int wholeRowsShown(const UploadResultsView& list) {
    int shown = 0;
    const UploadResultsModel& rows = list.resultsModel();
    for (int row = 0; row < rows.rowCount(); ++row)
        if (list.viewport()->rect().contains(list.visualRect(rows.index(row))))
            ++shown;
    return shown;
}

// Five rows of either view (three on a screen shorter than the sheet): a project's card and its names, and
// the all-names rows of two lines each, the tallest kind. Also with a larger font, as desktops may set, whose
// rows would otherwise not fit the list's natural height.
TEST(UploadListRoom, TheListShowsWholeRowsUnderTheNote) {
    const ScopedAppearance theme(Appearance::light);
    const auto files = manyNames();
    const auto choices = makeChoices(files);
    // The sheet reads the scan's state in place, so the state outlives it.
    const DotenvScanState scan = scanstate::Completed{files};
    for (const int points : {10, 16}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        useLegibleFont();
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
        UploadExistingProjectDialog sheet(nullptr);
        sheet.setInputs({"shop", "/home/dev/Code/shop", choices, selectAll(choices), &scan});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        const bool shortScreen = sheet.screen()->availableGeometry().height() < 680;
        // The room the list always keeps; the sheet's own size gives more at the usual font.
        const int fewest = shortScreen || points > 10 ? 3 : 5;
        auto* scroll = sheet.findChild<QScrollArea*>("sheetScrollArea");
        auto* note = sheet.findChild<QWidget*>("multiLineValuesNote");
        ASSERT_TRUE(note->isVisible());
        EXPECT_GE(note->height(), 2 * note->fontMetrics().height()) << "the note takes two lines";

        for (const char* mode : {"projectsModeButton", "allNamesModeButton"}) {
            SCOPED_TRACE(mode);
            sheet.findChild<QToolButton*>(mode)->click();
            QCoreApplication::processEvents();
            UploadResultsView* list = sheet.results();
            EXPECT_GE(wholeRowsShown(*list), fewest)
                << "the list is " << list->viewport()->height() << " high";
            // Scrolled to, the list is shown whole.
            EXPECT_LE(list->height(), scroll->viewport()->height());
            // At the larger font only the list's room: the view picker keeps the design's fixed width.
            if (points == 10)
                for (const std::string& fault : layoutFaults(sheet))
                    ADD_FAILURE() << fault;
        }
        if (points == 10)
            saveScreenshot(sheet, shortScreen ? QStringLiteral("sheet-upload-many-names-hidpi")
                                              : QStringLiteral("sheet-upload-many-names"));
    }
    useLegibleFont();
}

} // namespace
} // namespace quorvel::testing
