/*
 * Keeps one list of rows and tells attached views the least they need: nothing for equal rows, a
 * data change for the same count, and a reset otherwise. data() maps each role onto a row's
 * fields.
 */
#include "app/window/VaultListModel.hpp"

#include "app/widgets/QtText.hpp"

namespace quorvel {

void VaultListModel::setRows(std::vector<Row> rows) {
    if (rows == rows_)
        return;
    // With the same count, rows are replaced in place and every row is marked changed, so
    // selection, scroll and hover stay; a changed count needs a full reset.
    if (rows.size() == rows_.size()) {
        rows_ = std::move(rows);
        if (!rows_.empty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const VaultListModel::Row* VaultListModel::rowAt(int row) const {
    // An invalid index has row -1, which falls out of range and gives null.
    return row >= 0 && std::size_t(row) < rows_.size() ? &rows_[std::size_t(row)] : nullptr;
}

std::optional<int> VaultListModel::rowOf(const Uuid& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return int(i);
    return std::nullopt;
}

int VaultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant VaultListModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index.row());
    if (row == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->firstLine;
    case Qt::ToolTipRole:
        // The tooltip joins both lines with a newline, or is the first line alone when the second
        // is empty.
        return row->secondLine.isEmpty() ? row->firstLine : row->firstLine + u'\n' + row->secondLine;
    case secondLineRole:
    case Qt::AccessibleDescriptionRole:
        return row->secondLine;
    case idRole:
        return qtText::toQString(row->id.toString());
    case symbolRole:
        return row->badge ? QVariant(qtText::toQString(row->badge->symbol)) : QVariant();
    case tintRole:
        return row->badge ? QVariant(int(row->badge->tint)) : QVariant();
    case pinnedRole:
        return row->pinned;
    default:
        return {};
    }
}

} // namespace quorvel
