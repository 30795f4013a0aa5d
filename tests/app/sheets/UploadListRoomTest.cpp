// The upload sheet's result list at the sheet's own size: it takes the room the sheet leaves it, so that a
// scan with many names does not have to be paged through row by row, even under the note on values left
// out.
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/UploadResultsModel.hpp"
#include "app/sheets/UploadResultsView.hpp"
#include "app/support/LayoutChecks.hpp"
#include "app/support/Screenshots.hpp"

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

// Five rows of either view: a project's card and its names, and the all-names rows of two lines each, the
// tallest kind.
TEST(UploadListRoom, AtTheSheetsSizeTheListShowsAtLeastFiveRowsUnderTheNote) {
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    const auto files = manyNames();
    // The sheet reads the scan's state in place, so the state outlives it.
    const DotenvScanState scan = scanstate::Completed{files};
    UploadExistingProjectDialog sheet(nullptr);
    const auto choices = makeChoices(files);
    sheet.setInputs({"shop", "/home/dev/Code/shop", choices, selectAll(choices), &scan});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* note = sheet.findChild<QWidget*>("multiLineValuesNote");
    ASSERT_TRUE(note->isVisible());
    EXPECT_GE(note->height(), 2 * note->fontMetrics().height()) << "the note takes two lines";

    for (const char* mode : {"projectsModeButton", "allNamesModeButton"}) {
        SCOPED_TRACE(mode);
        sheet.findChild<QToolButton*>(mode)->click();
        QCoreApplication::processEvents();
        UploadResultsView* list = sheet.results();
        EXPECT_GE(wholeRowsShown(*list), 5) << "the list is " << list->viewport()->height() << " high";
        for (const std::string& fault : layoutFaults(sheet))
            ADD_FAILURE() << fault;
    }
    saveScreenshot(sheet, QStringLiteral("sheet-upload-many-names"));
}

} // namespace
} // namespace quorvel::testing
