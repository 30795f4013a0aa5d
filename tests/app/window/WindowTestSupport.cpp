/*
 * Gathers every string a widget tree could show or announce, so tests can search it. visibleTexts
 * walks the root and all its descendants and pushes each widget's generic strings, then the texts
 * its type adds. For item views it hands the model to collectModel, which reads the headers and
 * the cells and recurses into child rows. Empty strings are kept, so the result holds several
 * entries per widget.
 */
#include "app/window/WindowTestSupport.hpp"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace quorvel::testing {

namespace {

// Reads the header roles of each column once per parent. It then reads every role of every cell
// and descends into any index with children, so tree models are covered to any depth.
void collectModel(const QAbstractItemModel& model, const QModelIndex& parent, std::vector<QString>& texts) {
    const int rows = model.rowCount(parent);
    const int columns = model.columnCount(parent);
    for (int column = 0; column < columns; ++column)
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                         int(Qt::AccessibleDescriptionRole), int(Qt::StatusTipRole), int(Qt::WhatsThisRole)})
            texts.push_back(model.headerData(column, Qt::Horizontal, role).toString());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column, parent);
            // Qt::UserRole is 256, so each cell is asked for 272 roles: the built-in ones and the
            // first 16 custom roles. Values that can't convert to QString are skipped.
            for (int role = 0; role < Qt::UserRole + 16; ++role) {
                const QVariant data = model.data(index, role);
                if (data.canConvert<QString>())
                    texts.push_back(data.toString());
            }
            if (model.hasChildren(index))
                collectModel(model, index, texts);
        }
}

} // namespace

std::vector<QString> visibleTexts(QWidget& root) {
    std::vector<QString> texts;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    // findChildren returns only descendants. Prepending the root makes its own title and tooltips
    // count, and puts them first.
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        texts.push_back(widget->windowTitle());
        texts.push_back(widget->toolTip());
        texts.push_back(widget->accessibleName());
        texts.push_back(widget->accessibleDescription());
        texts.push_back(widget->statusTip());
        texts.push_back(widget->whatsThis());
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.push_back(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts.push_back(button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts.push_back(group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            texts.push_back(edit->placeholderText());
            // The raw text is taken only in Normal echo. displayText is always taken, which in
            // Password mode is the echo characters and in NoEcho mode is empty.
            if (edit->echoMode() == QLineEdit::Normal)
                texts.push_back(edit->text());
            texts.push_back(edit->displayText());
        }
        if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
            texts.push_back(editor->toPlainText());
        // A view without a model contributes only its widget strings.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
            collectModel(*view->model(), {}, texts);
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (QAction* action : menu->actions())
                texts.push_back(action->text());
    }
    return texts;
}

} // namespace quorvel::testing
