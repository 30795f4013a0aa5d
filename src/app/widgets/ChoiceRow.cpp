/*
 * Builds the row as a horizontal layout: the checkbox, then a label column that takes the spare
 * width, then a trailing column. A left-button release inside the row is turned into a click on
 * the box, so the whole row toggles it.
 */
#include "app/widgets/ChoiceRow.hpp"

#include "app/widgets/ParentOwned.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

ChoiceRow::ChoiceRow(QWidget* parent) : QWidget(parent) {
    auto* layout = makeOwned<QHBoxLayout>(static_cast<QWidget*>(this));
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    box_ = makeOwned<QCheckBox>(static_cast<QWidget*>(this));
    box_->setObjectName("choiceCheckBox");
    layout->addWidget(box_, 0, Qt::AlignVCenter);
    // The labels take the width the row has, so a key is elided only when it truly does not fit.
    texts_ = addNestedLayout<QVBoxLayout>(layout, 1);
    texts_->setSpacing(4);
    trailing_ = addNestedLayout<QHBoxLayout>(layout);
    trailing_->setSpacing(10);
}

void ChoiceRow::setAccessibleTexts(const QString& name, const QString& description) {
    box_->setAccessibleName(name);
    box_->setAccessibleDescription(description);
}

void ChoiceRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release still inside the row's rectangle clicks, so dragging off the row cancels the
    // toggle. Other buttons go to QWidget's handling.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        box_->click();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace quorvel
