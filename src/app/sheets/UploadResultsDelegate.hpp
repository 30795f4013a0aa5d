#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Draws the rows of UploadResultsModel: card headers and checkbox rows, with the card's panel fill behind
// the rows of one project. A card's button row is left to the real buttons the view places over it. Every
// text is data drawn as plain text.
class UploadResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit UploadResultsDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A widget over a row takes the whole row, which its own margins inset as the delegate insets content.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The space around a row's content inside its rect.
    static QMargins contentMargins(const QModelIndex& index);
    // The parts of a row laid out in `rowRect`.
    static QRect contentRect(const QModelIndex& index, const QRect& rowRect);
    static QRect checkBoxRect(const QWidget* widget, const QModelIndex& index, const QRect& rowRect);
    // The height of the first `count` rows of the all-names list, the tallest kind, from the list's top.
    static int allNamesRowsHeight(int count);
};

} // namespace quorvel
