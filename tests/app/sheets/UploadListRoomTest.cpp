// The upload sheet's result list at the sheet's fixed size: it takes the room the sheet leaves it, so that a
// scan with many names does not have to be paged through row by row.
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/UploadResultsModel.hpp"
#include "app/sheets/UploadResultsView.hpp"
#include "app/support/LayoutChecks.hpp"
#include "app/support/Screenshots.hpp"

#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

// One project with 24 names, as the scan found them.
std::vector<DetectedDotenvFile> manyNames() {
    std::vector<EnvVariable> variables;
    for (int i = 1; i <= 24; ++i)
        variables.push_back({Uuid::random(), "SERVICE_KEY_" + std::to_string(i), "fake-value", "project",
                             makeUtcDate(2026, 1, 5)});
    return {
        DetectedDotenvFile(".env", "/home/dev/Code/shop/.env", "/home/dev/Code/shop", std::move(variables))};
}

int firstChoiceRow(const UploadResultsModel& rows) {
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.rowAt(row).kind == UploadResultsModel::RowKind::choice)
            return row;
    return -1;
}

// In the sheet's first view, the project cards; the all-names rows, two lines each, fit not quite three.
TEST(UploadListRoom, AtTheSheetsSizeTheListShowsAtLeastFiveRows) {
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
    ASSERT_EQ(sheet.size(), QSize(620, 560));

    for (const auto& [mode, rows] :
         {std::pair{"projectsModeButton", 5}, std::pair{"allNamesModeButton", 2}}) {
        SCOPED_TRACE(mode);
        sheet.findChild<QToolButton*>(mode)->click();
        QCoreApplication::processEvents();
        UploadResultsView* list = sheet.results();
        const int row = firstChoiceRow(list->resultsModel());
        ASSERT_GE(row, 0);
        const int rowHeight = list->sizeHintForRow(row);
        ASSERT_GT(rowHeight, 0);
        EXPECT_GE(list->viewport()->height(), rows * rowHeight)
            << "the list is " << list->viewport()->height() << " high for rows of " << rowHeight;
        for (const std::string& fault : layoutFaults(sheet))
            ADD_FAILURE() << fault;
    }
    saveScreenshot(sheet, QStringLiteral("sheet-upload-many-names"));
}

} // namespace
} // namespace quorvel::testing
