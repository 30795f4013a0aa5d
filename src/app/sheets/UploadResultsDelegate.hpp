#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Draws the rows of UploadResultsModel: card headers, card buttons and checkbox rows, with the card's
// panel fill behind the rows of one project. Every text is data drawn as plain text.
class UploadResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit UploadResultsDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The parts of a row laid out in `rowRect`.
    static QRect contentRect(const QModelIndex& index, const QRect& rowRect);
    static QRect checkBoxRect(const QWidget* widget, const QModelIndex& index, const QRect& rowRect);
    static QRect selectProjectRect(const QModelIndex& index, const QRect& rowRect);
    static QRect clearProjectRect(const QModelIndex& index, const QRect& rowRect);
};

} // namespace quorvel
