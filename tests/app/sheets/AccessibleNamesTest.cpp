// What a screen reader hears: the accessibility tree of the main window and of each sheet, read in process
// through Qt's accessible interfaces as an accessibility client reads it. A control Tab can reach without a
// name is announced by its kind alone ("check box", "filler"), and the Tab order follows what is shown.
#include "SheetsFixture.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QToolButton>

namespace quorvel::testing {
namespace {

std::string describe(QAccessibleInterface& node) {
    const char* role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(node.role());
    std::string text = role != nullptr ? role : std::to_string(node.role());
    if (const QObject* object = node.object())
        text +=
            std::string(" ") + object->metaObject()->className() + " " + object->objectName().toStdString();
    return text;
}

void collectUnnamed(QAccessibleInterface* node, const std::string& path, std::vector<std::string>& unnamed) {
    if (node == nullptr || !node->isValid() || node->state().invisible)
        return;
    const std::string here = path + " / " + describe(*node);
    if (node->state().focusable && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed.push_back(here);
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), here, unnamed);
}

// Every shown element under `root` that can take the focus and has no name, by its path in the tree.
std::vector<std::string> unnamedFocusable(QWidget& root) {
    std::vector<std::string> unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(&root), {}, unnamed);
    return unnamed;
}

class AccessibleNames : public SheetsFixture {
protected:
    void expectAllNamed(QWidget* root, const std::string& where) {
        ASSERT_NE(root, nullptr) << where;
        settle();
        for (const std::string& element : unnamedFocusable(*root))
            ADD_FAILURE() << where << ": no name for" << element;
    }
    // The Tab order inside `sheet` from `first`, by object name and accessible name.
    static std::vector<std::string> tabOrder(QWidget* first, int count) {
        std::vector<std::string> order;
        QWidget* control = first;
        for (int i = 0; i < count && control != nullptr; ++i) {
            order.push_back(control->objectName().toStdString() + " " +
                            control->accessibleName().toStdString());
            do
                control = control->nextInFocusChain();
            while (control != first &&
                   !(control->focusPolicy() & Qt::TabFocus && control->isVisibleTo(first->window())));
        }
        return order;
    }
};

TEST_F(AccessibleNames, EveryFocusableElementOfTheMainWindowHasAName) {
    const auto ids = seed();
    shownWindow();
    expectAllNamed(window.get(), "unlocked");
    model->setSelectedVaultID(ids.alpha);
    model->setSelectedVariableID(ids.alphaFirst);
    WindowState& state = window->windowState();
    for (const AddVariableMode mode : {AddVariableMode::single, AddVariableMode::paste}) {
        state.composer.showEditControls = true;
        state.inspector.showInspector = true;
        state.composer.addVariableMode = mode;
        window->scheduleRender();
        expectAllNamed(window.get(), mode == AddVariableMode::paste ? "pasting" : "editing");
    }
    state.inspector.showInspector = false;
    window->scheduleRender();
    expectAllNamed(window.get(), "inspector collapsed");
}

TEST_F(AccessibleNames, EveryFocusableElementOfTheWelcomeSheetHasAName) {
    settings->setValue("hasSeenWelcomeTutorial", false);
    expectAllNamed(presenter().tutorial(), "welcome sheet");
}

TEST_F(AccessibleNames, EveryFocusableElementOfEachOtherSheetHasAName) {
    const auto ids = seed();
    shownWindow();
    model->setSelectedVaultID(ids.alpha);
    shownWindow().prepareExportPicker();
    window->renderNow();
    expectAllNamed(presenter().exportSheet(), "export sheet");
    click(presenter().exportSheet(), "cancelButton");

    openFromSidebar("createProjectButton");
    expectAllNamed(presenter().createProjectSheet(), "create sheet");
    click(presenter().createProjectSheet(), "cancelButton");

    dir.write("work/app1/.env", "API_KEY=fake-one\nDB_URL=fake-two\n");
    dir.write("work/app1/.env.local", "API_KEY=fake-three\n");
    dir.write("work/app2/.env", "TOKEN=fake-four\n");
    openFromSidebar("uploadProjectButton");
    UploadExistingProjectDialog* upload = presenter().uploadSheet();
    expectAllNamed(upload, "upload sheet before a scan");
    click(upload, "chooseFolderButton");
    dialogs->answer(dir / "work");
    ASSERT_TRUE(
        settleUntil([&] { return std::holds_alternative<scanstate::Completed>(model->dotenvScanState()); }));
    expectAllNamed(upload, "upload sheet, projects");
    click(upload, "allNamesModeButton");
    expectAllNamed(upload, "upload sheet, all names");
}

// Each tick is announced with its key and scope, and Tab reaches the ticks where they are shown: after the
// selection bar and before the sheet's buttons.
TEST_F(AccessibleNames, TheExportTicksAreNamedByTheirKeysAndComeBeforeTheButtons) {
    const auto ids = seed();
    shownWindow();
    model->setSelectedVaultID(ids.alpha);
    shownWindow().prepareExportPicker();
    window->renderNow();
    ExportVariablesDialog* sheet = presenter().exportSheet();
    ASSERT_NE(sheet, nullptr);
    QCheckBox* first = sheet->checkBoxFor(ids.alphaFirst);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessibleName(), "API_KEY");
    EXPECT_EQ(first->accessibleDescription(), "project");
    EXPECT_EQ(tabOrder(find<QWidget>(sheet, "selectAllButton"), 6),
              (std::vector<std::string>{"selectAllButton ", "clearButton ", "choiceCheckBox API_KEY",
                                        "choiceCheckBox DB_URL", "cancelButton ", "exportSelectedButton "}));
}

} // namespace
} // namespace quorvel::testing
