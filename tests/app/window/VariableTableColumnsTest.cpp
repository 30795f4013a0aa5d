#include "app/widgets/Style.hpp"
#include "app/window/VariableTable.hpp"
#include "app/window/VariableTableModel.hpp"
#include "app/window/WindowTestSupport.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <numeric>

namespace quorvel::testing {
namespace {

// The table's columns at the window's default size, over vaults with short, common and very long keys.
class VariableTableColumnsTest : public WindowFixture {};

TEST_F(VariableTableColumnsTest, TheKeyTakesTheRoomItNeedsUpToHalfTheTableAndTheValueGivesWay) {
    struct Case {
        std::string vault;
        std::string key;
        // Whether the whole key fits at this size.
        bool whole;
    };
    const std::vector<Case> cases = {
        {"short", "A", true},
        {"common", "STRIPE_SECRET_KEY", true},
        {"long", "VERY_LONG_PREFIX_" + std::string(176, 'A') + "_SUFFIX", false},
    };
    std::vector<Uuid> vaults;
    {
        VaultService service(store, std::make_shared<ScriptedAuthenticator>());
        service.unlock("seed", ApprovalCapability::readSecrets);
        for (const Case& c : cases) {
            const Uuid id = service.upsertVault(c.vault, (dir / c.vault).string(), std::nullopt).id;
            service.setVariable(id, c.key, "fake-value", "project");
            service.setVariable(id, "PORT", "8080", "local");
            vaults.push_back(id);
        }
    }
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    window->resize(1180, 760);
    settle();
    auto* table = find<QTableView>("variableTable");
    const QHeaderView* header = table->horizontalHeader();
    const QFontMetrics mono(style::font(style::Font::body, QFont::Normal, true));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].vault);
        model->setSelectedVaultID(vaults[i]);
        settle();
        ASSERT_EQ(table->model()->index(0, 0).data().toString().toStdString(), cases[i].key);
        const int room = table->viewport()->width();
        const int key = table->columnWidth(VariableTableModel::keyColumn);
        // The cell's own measure of the key, drawn in the monospaced font after its symbol.
        const int needed =
            static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(VariableTableModel::keyColumn);
        EXPECT_GT(needed, mono.horizontalAdvance(QString::fromStdString(cases[i].key)));
        const int value = table->columnWidth(VariableTableModel::valueColumn);
        if (cases[i].whole)
            EXPECT_GE(key, needed) << "the key is cut though the table has room";
        else
            EXPECT_TRUE(key == room / 2 || value == header->minimumSectionSize())
                << "the key stops short of its share: " << key << " of " << room;
        EXPECT_LE(key, std::max(header->minimumSectionSize(), room / 2)) << "the key crowds out the value";
        EXPECT_GE(value, header->minimumSectionSize());
        EXPECT_LE(header->length(), room) << "a column is out of view";
    }
}

// The key column is measured once per key and font: a change must still give the width of the keys it
// leaves, whether it brings a longer key, takes the longest away, or comes with a larger font.
TEST(VariableTableKeyWidth, FollowsTheKeysAChangeLeavesAndTheFont) {
    VariableTable table(currentDate, [] { return VariableTable::Markers{}; });
    table.resize(1600, 600);
    table.QWidget::show();
    QTableView* view = table.view();
    const auto variable = [](std::string key) {
        return EnvVariable{Uuid::random(), std::move(key), "fake-value", "project", currentDate()};
    };
    const auto keyWidth = [view] { return view->columnWidth(VariableTableModel::keyColumn); };
    const auto needed = [view] {
        return static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(VariableTableModel::keyColumn);
    };
    // Every row shown, so that the view's own measure of the column covers every key.
    const auto set = [&table](const std::vector<EnvVariable>& variables) {
        table.setVariables(variables);
        std::vector<std::size_t> all(variables.size());
        std::iota(all.begin(), all.end(), std::size_t(0));
        table.show(std::move(all));
    };
    const std::vector<EnvVariable> common = {variable("PORT"), variable("DATABASE_URL")};
    std::vector<EnvVariable> longer = common;
    longer.push_back(variable("A_LONGER_KEY_THAN_THE_OTHERS"));

    set(common);
    const int commonWidth = keyWidth();
    EXPECT_EQ(commonWidth, std::max(needed(), view->horizontalHeader()->minimumSectionSize()));
    set(longer);
    EXPECT_GT(keyWidth(), commonWidth);
    EXPECT_EQ(keyWidth(), needed());
    const int longerWidth = keyWidth();
    set(common);
    EXPECT_EQ(keyWidth(), commonWidth) << "the longest key is gone, its width stayed";

    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 2);
    QApplication::setFont(larger);
    set(longer);
    EXPECT_GT(keyWidth(), longerWidth) << "the keys were not measured again in the larger font";
    EXPECT_EQ(keyWidth(), needed());
    QApplication::setFont(before);
}

} // namespace
} // namespace quorvel::testing
