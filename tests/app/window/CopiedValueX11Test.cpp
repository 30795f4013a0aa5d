// A value copied in the window, on a real X server with the real clipboard: after the clear nothing of it
// stays in the program's memory as Qt's strings hold it, freed blocks included.
#include "app/clipboard/ClipboardTestSupport.hpp"
#include "app/support/XvfbApplication.hpp"
#include "app/window/VariableTableModel.hpp"
#include "app/window/WindowTestSupport.hpp"
#include "core/service/VaultService.hpp"
#include "support/ProcessMemory.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>

namespace quorvel::testing {
namespace {

// Longer than any inline buffer, and found nowhere else in the program.
constexpr std::string_view copiedValue = "copied-value-7f3a9c2e-never-kept-after-the-clear";

class CopiedValue : public WindowFixture {
protected:
    static void SetUpTestSuite() { application_ = std::make_unique<XvfbApplication>(); }
    static void TearDownTestSuite() { application_.reset(); }

    void SetUp() override {
        VaultService service(store, std::make_shared<ScriptedAuthenticator>());
        service.unlock("seed", ApprovalCapability::readSecrets);
        const Uuid vault = service.upsertVault("project", (dir / "project").string(), std::nullopt).id;
        service.setVariable(vault, "COPIED", std::string(copiedValue), "project");
        service.setVariable(vault, "OTHER", "other-value", "project");
        AppModel::Dependencies deps = dependencies();
        // The real clipboard, on a clock the test moves.
        deps.clipboard = std::shared_ptr<ClipboardPort>(clock_, &clock_->clipboard);
        open(std::move(deps));
        ASSERT_TRUE(waitUntilUnlocked());
        model->setSelectedVaultID(vault);
        settle();
    }

    QTableView* table() const { return find<QTableView>("variableTable"); }
    void clickCell(int row, int column) {
        const QRect rect = table()->visualRect(table()->model()->index(row, column));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }
    int rowOf(const QString& key) const {
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            if (table()->model()->index(row, VariableTableModel::keyColumn).data() == key)
                return row;
        ADD_FAILURE() << key.toStdString();
        return 0;
    }

    // The clear, through the clipboard's clock, and the window's copied marker gone too.
    void passTheClear() {
        clock_->pass(Clipboard::sensitiveClipboardTTL);
        ASSERT_FALSE(clock_->clipboard.hasPendingClear());
        delays->pass(Clipboard::sensitiveClipboardTTL);
        settle();
    }

    std::shared_ptr<ClipboardWithTestClock> clock_ = std::make_shared<ClipboardWithTestClock>();

    static inline std::unique_ptr<XvfbApplication> application_;
};

// The copied variable stays selected, as after a person's copy: the window holds its value in no Qt string
// of its own while the edit controls are closed.
TEST_F(CopiedValue, AValueCellsCopyLeavesNoCopyAfterTheClear) {
    if (testing::freedBlocksStayUnused)
        GTEST_SKIP() << "freed blocks are kept out of reuse in this build";
    clickCell(rowOf("COPIED"), VariableTableModel::valueColumn);
    ASSERT_EQ(QGuiApplication::clipboard()->text().toStdString(), copiedValue);
    passTheClear();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(utf16CopiesInMemory(copiedValue).size(), 0u);
}

TEST_F(CopiedValue, TheInspectorsCopyLeavesNoCopyAfterTheClear) {
    if (testing::freedBlocksStayUnused)
        GTEST_SKIP() << "freed blocks are kept out of reuse in this build";
    clickCell(rowOf("COPIED"), VariableTableModel::keyColumn);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(find<QWidget>("valueDetailRow"), &press);
    settle();
    ASSERT_EQ(QGuiApplication::clipboard()->text().toStdString(), copiedValue);
    passTheClear();
    EXPECT_EQ(utf16CopiesInMemory(copiedValue).size(), 0u);
}

// The edit field holds the value while it is open, and nothing of it stays once it closes.
TEST_F(CopiedValue, TheEditFieldHoldsTheValueOnlyWhileItIsOpen) {
    if (testing::freedBlocksStayUnused)
        GTEST_SKIP() << "freed blocks are kept out of reuse in this build";
    clickCell(rowOf("COPIED"), VariableTableModel::valueColumn);
    click("editKeyButton");
    EXPECT_EQ(find<QLineEdit>("editValueField")->text().toStdString(), copiedValue);
    passTheClear();
    EXPECT_EQ(utf16CopiesInMemory(copiedValue).size(), 1u) << "the open edit field";
    click("doneButton");
    EXPECT_TRUE(find<QLineEdit>("editValueField")->text().isEmpty());
    EXPECT_EQ(utf16CopiesInMemory(copiedValue).size(), 0u);

    // Open again, it shows the value again; another selection replaces it and wipes it.
    click("editKeyButton");
    EXPECT_EQ(find<QLineEdit>("editValueField")->text().toStdString(), copiedValue);
    clickCell(rowOf("OTHER"), VariableTableModel::keyColumn);
    EXPECT_EQ(find<QLineEdit>("editValueField")->text(), "other-value");
    EXPECT_EQ(utf16CopiesInMemory(copiedValue).size(), 0u);
}

} // namespace
} // namespace quorvel::testing
