/*
 * Serves a four-column table from two lists: all_ holds every variable converted once into a
 * display row with a masked value and a scope tint, and shown_ holds positions into all_ for the
 * rows in view, in view order. setVariables replaces all_ and empties shown_, so no row appears
 * until show() supplies positions. Each view row maps through shown_ in rowAt, which data, rowOf
 * and the table's callers all use. The Updated column is formatted against now_ on every read, and
 * refreshDates asks the view to read it again.
 */
#include "app/window/VariableTableModel.hpp"

#include "app/widgets/QtText.hpp"
#include "core/model/SecretValueValidator.hpp"

namespace quorvel {

VariableTableModel::VariableTableModel(Clock now, QObject* parent)
    : QAbstractTableModel(parent), now_(std::move(now)) {}

void VariableTableModel::setVariables(const std::vector<EnvVariable>& variables) {
    std::vector<Row> rows;
    rows.reserve(variables.size());
    // Each row keeps the masked form of the value, so the cell's text is the mask.
    for (const EnvVariable& variable : variables)
        rows.push_back({variable.id, qtText::toQString(variable.key),
                        qtText::toQString(SecretValueValidator::maskedValue(variable.value)),
                        qtText::toQString(variable.scope), scopeTint(variable.scope), variable.updatedAt});
    // Rows are built before beginResetModel, so the reset only swaps the vectors.
    beginResetModel();
    all_ = std::move(rows);
    // Old positions index the previous all_, so they are dropped; rowCount stays 0 until show().
    shown_.clear();
    endResetModel();
}

void VariableTableModel::show(std::vector<std::size_t> positions) {
    beginResetModel();
    shown_ = std::move(positions);
    // Out-of-range positions are dropped: with three variables, {0, 5, 2} becomes {0, 2}.
    // Duplicates are kept.
    std::erase_if(shown_, [this](std::size_t position) { return position >= all_.size(); });
    endResetModel();
}

void VariableTableModel::refreshDates() {
    // With no rows, index(-1, …) would be invalid, so nothing is emitted.
    if (!shown_.empty())
        emit dataChanged(index(0, updatedColumn), index(int(shown_.size()) - 1, updatedColumn),
                         {Qt::DisplayRole});
}

const VariableTableModel::Row* VariableTableModel::rowAt(int row) const {
    // A negative row or one past the end yields nullptr, which every caller checks.
    if (row < 0 || std::size_t(row) >= shown_.size())
        return nullptr;
    // The pointer points into all_ and stays valid only until the next setVariables.
    return &all_[shown_[std::size_t(row)]];
}

std::optional<int> VariableTableModel::rowOf(const Uuid& id) const {
    // A linear scan over the shown rows; the first match wins.
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (all_[shown_[i]].id == id)
            return int(i);
    return std::nullopt;
}

int VariableTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int VariableTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant VariableTableModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index.row());
    if (row == nullptr)
        return {};
    // The id and tint roles answer for any column of the row.
    if (role == idRole)
        return qtText::toQString(row->id.toString());
    if (role == tintRole)
        return int(row->tint);
    const bool text = role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole;
    switch (index.column()) {
    case keyColumn:
        return text ? QVariant(row->key) : QVariant();
    case valueColumn:
        // An empty value, or none loaded while locked: the cell shows nothing, and a reader says so.
        if (role == Qt::AccessibleTextRole && row->masked.isEmpty())
            return tr("No value shown");
        if (text)
            return row->masked;
        if (role == Qt::AccessibleDescriptionRole)
            return tr("Click to copy value");
        return {};
    case scopeColumn:
        return text ? QVariant(row->scope) : QVariant();
    case updatedColumn:
        // The relative date is computed on each read, which is why refreshDates must re-emit
        // dataChanged.
        return text ? QVariant(qtText::toQString(dates_.text(row->updatedAt, now_()))) : QVariant();
    default:
        return {};
    }
}

QVariant VariableTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case keyColumn:
        return tr("Key");
    case valueColumn:
        return tr("Value");
    case scopeColumn:
        return tr("Scope");
    case updatedColumn:
        return tr("Updated");
    default:
        return {};
    }
}

Qt::ItemFlags VariableTableModel::flags(const QModelIndex& index) const {
    // No editable or drag flags: cells can only be selected.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Nothing of a row leaves by drag and drop.
QMimeData* VariableTableModel::mimeData(const QModelIndexList&) const {
    return nullptr;
}

} // namespace quorvel
