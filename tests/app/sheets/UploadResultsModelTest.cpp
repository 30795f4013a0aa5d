// The upload sheet's result list under Qt's model checker, through new scans, view modes and ticks. Any
// broken rule of the model contract ends the run.
#include "app/sheets/UploadResultsModel.hpp"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

TEST(UploadResultsModel, KeepsTheModelContractThroughScansViewModesAndTicks) {
    UploadResultsModel rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<UploadVariableChoice> choices = {
        {"a1", ".env", "/work/app1", "API_KEY", "project", "app1"},
        {"a2", ".env.local", "/work/app1", "API_KEY", "local", "app1"},
        {"b1", ".env", "/work/app2", "TOKEN", "project", "app2"},
    };
    rows.setChoices(choices, UploadDetectedViewMode::projects);
    EXPECT_EQ(rows.rowCount(), 7) << "two cards of a header, a button row and their choices";
    rows.setSelection({"a1", "b1"});
    rows.setSelection({});
    rows.setChoices(choices, UploadDetectedViewMode::allNames);
    EXPECT_EQ(rows.rowCount(), 3);
    rows.setSelection({"a2"});
    rows.setChoices({choices[2]}, UploadDetectedViewMode::allNames);
    EXPECT_EQ(rows.rowCount(), 1);
    rows.setChoices({}, UploadDetectedViewMode::projects);
    EXPECT_EQ(rows.rowCount(), 0);
    rows.setSelection({"gone"});
    rows.setChoices(choices, UploadDetectedViewMode::projects);
    const int row = rows.rowOfChoice("b1");
    ASSERT_GE(row, 0);
    EXPECT_EQ(rows.choiceAt(row)->id, "b1");
}

} // namespace
} // namespace quorvel::testing
