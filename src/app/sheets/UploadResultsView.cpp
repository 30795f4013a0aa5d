#include "app/sheets/UploadResultsView.hpp"

#include "app/sheets/UploadResultsDelegate.hpp"
#include "app/sheets/UploadResultsModel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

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
    // After the view's own reset, which lets go of the widgets over rows that no longer exist.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &UploadResultsView::retireCardButtons);
    connect(model_, &QAbstractItemModel::modelReset, this, &UploadResultsView::placeCardButtons);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

void UploadResultsView::setChoices(const std::vector<UploadVariableChoice>& choices,
                                   UploadDetectedViewMode mode) {
    model_->setChoices(choices, mode);
}

void UploadResultsView::setTicked(const std::set<std::string>& selection) {
    model_->setSelection(selection);
}

void UploadResultsView::restyle() const {
    cardStyles_.apply();
}

namespace {

// Rows the list shows whole however short the sheet: a row and a half leaves the user paging row by row.
constexpr int fewestWholeRows = 3;

} // namespace

QSize UploadResultsView::minimumSizeHint() const {
    // The all-names rows as the floor, so that the sheet does not change its height with the view.
    int height = UploadResultsDelegate::allNamesRowsHeight(fewestWholeRows);
    int first = 0;
    for (int row = 0; row < std::min(fewestWholeRows, model_->rowCount()); ++row)
        first += sizeHintForRow(row);
    height = std::max(height, first);
    return {QListView::minimumSizeHint().width(), height + 2 * frameWidth()};
}

QRect UploadResultsView::checkBoxRect(int row) const {
    const QModelIndex index = model_->index(row);
    return UploadResultsDelegate::checkBoxRect(this, index, visualRect(index));
}

void UploadResultsView::retireCardButtons() {
    // Out of the window before the rows go, so that no lookup or accessibility client finds a stale one.
    for (const auto& buttons : cardButtons_)
        if (buttons)
            retire(buttons);
    cardButtons_.clear();
    cardStyles_ = {};
}

void UploadResultsView::placeCardButtons() {
    QWidget* previous = this;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->rowAt(row).kind != Kind::projectButtons)
            continue;
        const QModelIndex index = model_->index(row);
        const auto& group = *model_->groupAt(row);
        const QString project = qtText::toQString(group.vaultName);
        const QString path = qtText::toQString(group.projectPath);

        auto* strip = makeOwned<QWidget>(viewport());
        auto* layout = makeOwned<QHBoxLayout>(strip);
        layout->setContentsMargins(UploadResultsDelegate::contentMargins(index));
        layout->setSpacing(10);
        auto* select = sheetChrome::checkSquareButton(cardStyles_, strip, tr("Select Project"));
        select->setObjectName("selectProjectButton");
        auto* clear = sheetChrome::borderlessButton(cardStyles_, strip, tr("Clear Project"), "square");
        clear->setObjectName("clearProjectButton");
        for (auto* button : {select, clear}) {
            // Each card has the same two titles; the name says which project a button concerns.
            button->setAccessibleName(button->text() + QLatin1Char(' ') + project);
            button->setAccessibleDescription(path);
            button->installEventFilter(this);
            layout->addWidget(button);
            setTabOrder(previous, button);
            previous = button;
        }
        layout->addStretch(1);
        connect(select, &QToolButton::clicked, this, [this, row] { editCard(row, true); });
        connect(clear, &QToolButton::clicked, this, [this, row] { editCard(row, false); });
        setIndexWidget(index, strip);
        cardButtons_.emplace_back(strip);
    }
}

void UploadResultsView::editCard(int row, bool select) {
    auto selection = model_->selection();
    if (select)
        selectChoices(selection, model_->choicesOfGroup(row));
    else
        clearChoices(selection, model_->choicesOfGroup(row));
    emit selectionEdited(selection);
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

QModelIndex UploadResultsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Only rows with a tick take the cursor: a card's header has nothing to act on, and its buttons take
    // the focus themselves. From where the list would go, the nearest tick in the direction of the move,
    // else the nearest one back.
    const int from = currentIndex().row();
    const QModelIndex to = QListView::moveCursor(action, modifiers);
    if (!to.isValid() || model_->choiceAt(to.row()))
        return to;
    const int forward = from >= 0 && to.row() < from ? -1 : 1;
    for (const int step : {forward, -forward})
        for (int row = to.row() + step; row >= 0 && row < model_->rowCount(); row += step)
            if (model_->choiceAt(row))
                return model_->index(row);
    return currentIndex();
}

bool UploadResultsView::eventFilter(QObject* watched, QEvent* event) {
    // A card button reached by Tab may lie outside the visible part of the list.
    if (event->type() == QEvent::FocusIn)
        if (auto* button = qobject_cast<QWidget*>(watched))
            scrollTo(indexAt(button->parentWidget()->geometry().center()));
    return QListView::eventFilter(watched, event);
}

void UploadResultsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && model_->choiceAt(index.row()))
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
    // A click anywhere on a row toggles it, as on the checkbox's label.
    if (index.isValid() && model_->rowAt(index.row()).kind == Kind::choice &&
        UploadResultsDelegate::contentRect(index, visualRect(index)).contains(point))
        toggle(index.row());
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
