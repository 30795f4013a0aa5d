// What a screen reader hears: the accessibility tree of the main window and of each sheet, read in process
// through Qt's accessible interfaces as an accessibility client reads it. A control Tab can reach without a
// name is announced by its kind alone ("check box", "filler"), two fields of one form under one name
// ("Edit", "Edit") cannot be told apart, and the Tab order follows what is shown.
#include "SheetsFixture.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "app/window/RenameVaultDialog.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QPushButton>
#include <QToolButton>
#include <map>

namespace quorvel::testing {
namespace {

std::string describe(QAccessibleInterface& node) {
    const char* role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(node.role());
    std::string text = role != nullptr ? role : std::to_string(node.role());
    if (const QObject* object = node.object())
        text +=
            std::string(" ") + object->metaObject()->className() + " " + object->objectName().toStdString();
    if (QAccessibleTableCellInterface* cell = node.tableCellInterface())
        text += " row " + std::to_string(cell->rowIndex()) + " column " + std::to_string(cell->columnIndex());
    return text;
}

struct Element {
    std::string path;
    QString name;
    QAccessible::Role role;
    // The path of the form the element belongs to: its nearest grouping (a group box), else the window.
    std::string form;
};

void collectFocusable(QAccessibleInterface* node, const std::string& path, const std::string& form,
                      std::vector<Element>& found) {
    if (node == nullptr || !node->isValid() || node->state().invisible)
        return;
    const std::string here = path + " / " + describe(*node);
    if (node->state().focusable)
        found.push_back({here, node->text(QAccessible::Name).trimmed(), node->role(), form});
    const std::string inner = node->role() == QAccessible::Grouping ? here : form;
    for (int i = 0; i < node->childCount(); ++i)
        collectFocusable(node->child(i), here, inner, found);
}

// The controls a person fills in, ticks or picks from: two of them under one name in one form leave the
// listener guessing which one has the focus. Buttons and list items may repeat a name ("Cancel", a key in
// two vaults), and a grouping is announced as the focus enters it, so two forms may share field names.
bool isField(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// What is wrong with the names of the shown, focusable elements under `root`, one line each: an element
// with no name, and two fields of one form sharing one.
std::vector<std::string> namingFaults(QWidget& root) {
    std::vector<Element> found;
    collectFocusable(QAccessible::queryAccessibleInterface(&root), {}, {}, found);
    std::vector<std::string> faults;
    std::map<std::pair<std::string, QString>, std::string> fields;
    for (const Element& element : found) {
        if (element.name.isEmpty()) {
            faults.push_back("no name for" + element.path);
            continue;
        }
        if (!isField(element.role))
            continue;
        if (const auto [first, fresh] = fields.emplace(std::pair{element.form, element.name}, element.path);
            !fresh)
            faults.push_back("\"" + element.name.toStdString() + "\" names both" + first->second + " and" +
                             element.path);
    }
    return faults;
}

class AccessibleNames : public SheetsFixture {
protected:
    void expectAllNamed(QWidget* root, const std::string& where) {
        ASSERT_NE(root, nullptr) << where;
        settle();
        for (const std::string& fault : namingFaults(*root))
            ADD_FAILURE() << where << ": " << fault;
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
    // Locked behind the gate while the launch prompt is up.
    prompt->holdPrompts();
    open();
    ASSERT_TRUE(spinUntil([&] { return prompt->held() == 1; }));
    expectAllNamed(window.get(), "locked");
    prompt->release();
    ASSERT_TRUE(waitUntilUnlocked());
    expectAllNamed(window.get(), "unlocked");

    WindowState& state = window->windowState();
    model->setSelectedVaultID(ids.alpha);
    model->setSelectedVariableID(ids.alphaFirst);
    state.inspector.showInspector = true;
    window->scheduleRender();
    expectAllNamed(window.get(), "a variable selected");
    for (const AddVariableMode mode : {AddVariableMode::single, AddVariableMode::paste}) {
        state.composer.showEditControls = true;
        state.composer.addVariableMode = mode;
        window->scheduleRender();
        expectAllNamed(window.get(), mode == AddVariableMode::paste ? "pasting" : "editing");
    }
    state.inspector.showInspector = false;
    window->scheduleRender();
    expectAllNamed(window.get(), "inspector collapsed");

    // The all-variable search with hits ("_" finds API_KEY and DB_URL), and with none.
    for (const char* query : {"_", "NOTHING_MATCHES"}) {
        setText("allVariableSearchField", QString::fromLatin1(query));
        expectAllNamed(window.get(), std::string("searching for ") + query);
    }

    QMenu* menu = window->vaultContextMenu(ids.beta);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("renameVaultAction"))
            action->trigger();
    settle();
    expectAllNamed(window->renameVaultDialog(), "rename dialog");
}

// Each field of the edit box says what it holds, and a label on screen says the same: a reader that
// announces a field by its label, or a person who sees the field filled, still tells Key from Scope.
TEST_F(AccessibleNames, TheEditBoxFieldsAreNamedByTheirLabels) {
    const auto ids = seed();
    shownWindow();
    model->setSelectedVaultID(ids.alpha);
    model->setSelectedVariableID(ids.alphaFirst);
    state().inspector.showInspector = true;
    state().composer.showEditControls = true;
    window->scheduleRender();
    settle();
    for (const auto& [field, name] : {std::pair{"editKeyField", "Key"}, std::pair{"editValueField", "Value"},
                                      std::pair{"editScopeField", "Scope"}}) {
        SCOPED_TRACE(field);
        QAccessibleInterface* node =
            QAccessible::queryAccessibleInterface(find<QWidget>(window.get(), field));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), name);
        QStringList labels;
        for (const auto& [label, relation] : node->relations(QAccessible::Label))
            if (label->object() != nullptr && qobject_cast<QLabel*>(label->object()) != nullptr &&
                !label->state().invisible)
                labels << label->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{name});
    }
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
    std::filesystem::create_directories(dir.path() / "empty");
    openFromSidebar("uploadProjectButton");
    UploadExistingProjectDialog* upload = presenter().uploadSheet();
    expectAllNamed(upload, "upload sheet before a scan");
    click(upload, "chooseFolderButton");
    dialogs->answer(dir / "empty");
    ASSERT_TRUE(
        settleUntil([&] { return std::holds_alternative<scanstate::Completed>(model->dotenvScanState()); }));
    expectAllNamed(upload, "upload sheet, nothing found");
    click(upload, "chooseFolderButton");
    dialogs->answer(dir / "work");
    ASSERT_TRUE(settleUntil([&] {
        const auto* done = std::get_if<scanstate::Completed>(&model->dotenvScanState());
        return done != nullptr && !done->files.empty();
    }));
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
