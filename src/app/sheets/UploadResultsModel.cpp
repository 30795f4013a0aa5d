/*
 * Turns the found variable choices into flat list rows for one of two view modes. In projects mode
 * each group gives a header row, a button row and one row per choice; in all-names mode each
 * choice is one row, in the order of allNamesPermutation. Each Row stores its kind, its group
 * index (-1 outside cards), the choice's position within the group or within allNamesOrder_, and
 * whether it closes its card; choiceAt and groupAt map these back to choices_ and groups_. The
 * selection is held apart by id, so ticks and header counts change without a reset.
 */
#include "app/sheets/UploadResultsModel.hpp"

#include "app/widgets/QtText.hpp"

#include <algorithm>

namespace quorvel {

UploadResultsModel::UploadResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void UploadResultsModel::setChoices(const std::vector<UploadVariableChoice>& choices,
                                    UploadDetectedViewMode mode) {
    // Unchanged input causes no reset, so the view keeps its rows.
    if (mode == mode_ && choices == choices_)
        return;
    beginResetModel();
    choices_ = choices;
    mode_ = mode;
    rows_.clear();
    groups_.clear();
    allNamesOrder_.clear();
    if (mode_ == UploadDetectedViewMode::projects) {
        groups_ = projectGroupOrder(choices_);
        // Exactly the rows built below: a header and a button row per group, plus one row per
        // choice.
        rows_.reserve(choices_.size() + 2 * groups_.size());
        for (int g = 0; g < static_cast<int>(groups_.size()); ++g) {
            rows_.push_back({RowKind::projectHeader, g, -1, false});
            rows_.push_back({RowKind::projectButtons, g, -1, false});
            const int count = static_cast<int>(groups_[static_cast<std::size_t>(g)].choices.size());
            for (int c = 0; c < count; ++c)
                rows_.push_back({RowKind::choice, g, c, c == count - 1});
        }
    } else {
        allNamesOrder_ = allNamesPermutation(choices_);
        rows_.reserve(allNamesOrder_.size());
        for (int c = 0; c < static_cast<int>(allNamesOrder_.size()); ++c)
            rows_.push_back({RowKind::choice, -1, c, false});
    }
    endResetModel();
}

void UploadResultsModel::setSelection(const std::set<std::string>& selection) {
    if (selection == selection_)
        return;
    selection_ = selection;
    // Every row is refreshed because header counts depend on the selection too; with no rows there
    // is no valid range to announce.
    if (!rows_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole, groupCountRole});
}

// Null for out-of-range rows and for header and button rows.
const UploadVariableChoice* UploadResultsModel::choiceAt(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const Row& r = rowAt(row);
    if (r.kind != RowKind::choice)
        return nullptr;
    // A group's choices hold indices into choices_; r.choice is the position within that group.
    if (r.group >= 0)
        return &choices_[groups_[static_cast<std::size_t>(r.group)]
                             .choices[static_cast<std::size_t>(r.choice)]];
    // The permutation maps a display position to an index in choices_.
    return &choices_[allNamesOrder_[static_cast<std::size_t>(r.choice)]];
}

const UploadProjectGroupOrder* UploadResultsModel::groupAt(int row) const {
    // Null for all-names rows, which have group -1, so choicesOfGroup then returns an empty
    // vector.
    if (row < 0 || row >= rowCount() || rowAt(row).group < 0)
        return nullptr;
    return &groups_[static_cast<std::size_t>(rowAt(row).group)];
}

std::vector<UploadVariableChoice> UploadResultsModel::choicesOfGroup(int row) const {
    std::vector<UploadVariableChoice> choices;
    if (const auto* group = groupAt(row))
        for (const auto i : group->choices)
            choices.push_back(choices_[i]);
    return choices;
}

// A linear scan that returns the first matching row, or -1 when no row shows the id.
int UploadResultsModel::rowOfChoice(const std::string& id) const {
    for (int row = 0; row < rowCount(); ++row)
        if (const auto* choice = choiceAt(row); choice && choice->id == id)
            return row;
    return -1;
}

int UploadResultsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant UploadResultsModel::data(const QModelIndex& index, int role) const {
    // Also rejects indexes past the end, e.g. ones kept from before a reset shrank the rows.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rowAt(index.row());
    if (role == kindRole)
        return static_cast<int>(row.kind);
    if (row.kind == RowKind::choice) {
        const auto* choice = choiceAt(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return qtText::toQString(choice->key);
        case Qt::CheckStateRole:
            return selection_.contains(choice->id) ? Qt::Checked : Qt::Unchecked;
        case scopeRole:
            return qtText::toQString(choice->scope);
        case fileNameRole:
            return qtText::toQString(choice->fileName);
        case projectPathRole:
            return qtText::toQString(choice->projectPath);
        case Qt::AccessibleTextRole: {
            // The all-names list shows each row's project, and is heard with it: the same key in two
            // projects is otherwise two identical rows.
            std::string text = choice->key + ", " + choice->scope + ", " + choice->fileName;
            if (mode_ == UploadDetectedViewMode::allNames)
                text += ", " + choice->projectPath;
            return qtText::toQString(text);
        }
        case Qt::AccessibleDescriptionRole:
            return qtText::toQString(choice->projectPath);
        default:
            return {};
        }
    }
    // Only card rows reach this point, since all-names mode has only choice rows, so group is
    // never null here.
    const auto* group = groupAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The button row has no display text; the delegate leaves it to the real buttons.
        return row.kind == RowKind::projectHeader ? qtText::toQString(group->vaultName) : QVariant();
    case Qt::AccessibleTextRole:
        // Both rows of a card are heard as its project: the button row has no text of its own.
        return qtText::toQString(group->vaultName);
    case projectPathRole:
        return qtText::toQString(group->projectPath);
    case groupCountRole: {
        const auto selected = std::count_if(group->choices.begin(), group->choices.end(), [&](std::size_t i) {
            return selection_.contains(choices_[i].id);
        });
        // e.g. two ticked choices out of five give "2 of 5".
        return qtText::toQString(std::to_string(selected) + " of " + std::to_string(group->choices.size()));
    }
    default:
        return {};
    }
}

} // namespace quorvel
