// The window's item models under Qt's model checker, through the changes a render makes: rows that come,
// change in place, go, and a filter over them. Any broken rule of the model contract ends the run.
#include "app/window/VariableTableModel.hpp"
#include "app/window/VaultListModel.hpp"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

// Fatal mode makes the tester stop the run at the first broken model rule instead of only logging
// it.
constexpr auto fatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

// Each call draws fresh random ids and fills the other fields with fixed values, so two rows with
// the same name still differ by id.
VaultListModel::Row vaultRow(const char* name, std::optional<VaultBadge> badge = std::nullopt) {
    return {Uuid::random(),           Uuid::random(), QString::fromLatin1(name),
            QStringLiteral("~/code"), badge,          false};
}

// The rows go from two, to the same two with new text, to three, to one, to none, and the tester
// checks the model's signals at each step.
TEST(ItemModels, VaultListKeepsTheModelContractThroughResetsAndInPlaceChanges) {
    VaultListModel rows;
    QAbstractItemModelTester tester(&rows, fatal);
    const auto first = vaultRow("alpha", VaultBadge{"key", BadgeTint::green});
    const auto second = vaultRow("beta");
    rows.setRows({first, second});
    EXPECT_EQ(rows.rowCount(), 2);
    // The copy keeps first's id, so setRows can treat it as the same row changed in place rather
    // than a row removed and another inserted.
    auto renamed = first;
    renamed.firstLine = QStringLiteral("alpha renamed");
    renamed.pinned = true;
    rows.setRows({renamed, second});
    EXPECT_EQ(rows.index(0).data().toString(), QStringLiteral("alpha renamed"));
    rows.setRows({renamed, second, vaultRow("gamma")});
    // Once alpha and gamma are gone, second moves up from row 1 to row 0.
    rows.setRows({second});
    EXPECT_EQ(rows.rowOf(second.id), 0);
    rows.setRows({});
    EXPECT_EQ(rows.rowCount(), 0);
    // A row past the end gives nullptr rather than failing.
    EXPECT_EQ(rows.rowAt(0), nullptr);
}

TEST(ItemModels, VariableTableKeepsTheModelContractThroughVariablesFiltersAndDates) {
    // The clock lambda captures now by reference, so changing now later moves the table's present
    // time without building a new model.
    Date now = makeUtcDate(2026, 6, 1, 12);
    VariableTableModel table([&] { return now; });
    QAbstractItemModelTester tester(&table, fatal);
    const std::vector<EnvVariable> variables = {
        {Uuid::random(), "API_KEY", "fake-one", "project", makeUtcDate(2026, 5, 1, 12)},
        {Uuid::random(), "DB_URL", "fake-two", "local", makeUtcDate(2026, 6, 1, 11)},
        {Uuid::random(), "TOKEN", "", "project", makeUtcDate(2025, 1, 1, 0)},
    };
    table.setVariables(variables);
    // show takes indexes into the list given to setVariables, in the order the rows are to appear.
    table.show({0, 1, 2});
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.columnCount(), int(VariableTableModel::columnCount_));
    table.show({2});
    EXPECT_EQ(table.rowOf(variables[2].id), 0);
    // The date refresh runs with no rows shown, then with two rows in reverse order.
    table.show({});
    table.refreshDates();
    table.show({1, 0});
    // A month later, the relative date text of the shown rows changes, and refreshDates has to
    // report it within the model contract.
    now = makeUtcDate(2026, 7, 1, 12);
    table.refreshDates();
    // The list shrinks under a shown filter of two rows before the filter is narrowed to match.
    table.setVariables({variables[0]});
    table.show({0});
    EXPECT_EQ(table.rowCount(), 1);
    table.setVariables({});
    table.show({});
    EXPECT_EQ(table.rowCount(), 0);
}

} // namespace
} // namespace quorvel::testing
