#include "app/sheets/UploadResultsView.hpp"

#include "app/sheets/UploadResultsDelegate.hpp"
#include "app/sheets/UploadResultsModel.hpp"
#include "app/widgets/ParentOwned.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quorvel {

using Kind = UploadResultsModel::RowKind;

UploadResultsView::UploadResultsView(QWidget* parent) : QListView(parent) {
    model_ = makeOwned<UploadResultsModel>(static_cast<QObject*>(this));
    setModel(model_);
    setItemDelegate(makeOwned<UploadResultsDelegate>(static_cast<QObject*>(this)));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void UploadResultsView::setChoices(const std::vector<UploadVariableChoice>& choices,
                                   UploadDetectedViewMode mode) {
    model_->setChoices(choices, mode);
}

void UploadResultsView::setTicked(const std::set<std::string>& selection) {
    model_->setSelection(selection);
}

QRect UploadResultsView::checkBoxRect(int row) const {
    const QModelIndex index = model_->index(row);
    return UploadResultsDelegate::checkBoxRect(this, index, visualRect(index));
}

QRect UploadResultsView::selectProjectRect(int row) const {
    const QModelIndex index = model_->index(row);
    return UploadResultsDelegate::selectProjectRect(index, visualRect(index));
}

QRect UploadResultsView::clearProjectRect(int row) const {
    const QModelIndex index = model_->index(row);
    return UploadResultsDelegate::clearProjectRect(index, visualRect(index));
}

void UploadResultsView::toggle(int row) {
    const auto* choice = model_->choiceAt(row);
    if (!choice)
        return;
    auto selection = model_->selection();
    if (!selection.erase(choice->id))
        selection.insert(choice->id);
    emit selectionEdited(selection);
}

void UploadResultsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        setCurrentIndex(index);
    event->accept();
}

void UploadResultsView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click; its release toggles again, as two clicks do.
    event->accept();
}

void UploadResultsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return;
    const auto& row = model_->rowAt(index.row());
    if (row.kind == Kind::choice) {
        // A click anywhere on the row toggles it, as on the checkbox's label.
        if (UploadResultsDelegate::contentRect(index, visualRect(index)).contains(point))
            toggle(index.row());
        return;
    }
    if (row.kind != Kind::projectButtons)
        return;
    auto selection = model_->selection();
    if (selectProjectRect(index.row()).contains(point))
        selectChoices(selection, model_->choicesOfGroup(index.row()));
    else if (clearProjectRect(index.row()).contains(point))
        clearChoices(selection, model_->choicesOfGroup(index.row()));
    else
        return;
    emit selectionEdited(selection);
}

void UploadResultsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        toggle(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace quorvel
