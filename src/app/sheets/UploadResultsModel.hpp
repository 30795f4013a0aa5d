#pragma once

#include "app/logic/UploadChoices.hpp"

#include <QAbstractListModel>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

// The rows of the upload sheet's result list, in either view: for projects, each card is a header row, a
// button row and one row per choice; for all names, one row per choice. Names only, never values. A tick
// changes check states and counts in place; only new choices or another view mode reset the rows.
class UploadResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class RowKind { projectHeader, projectButtons, choice };
    enum Role { kindRole = Qt::UserRole + 1, groupCountRole, scopeRole, fileNameRole, projectPathRole };

    struct Row {
        RowKind kind;
        int group;  // the card's group (projects view), else -1
        int choice; // the row's place in its card or in the all-names list, else -1
        bool lastInCard;
    };

    explicit UploadResultsModel(QObject* parent = nullptr);

    // Resets the rows only when the choices or the mode differ from the current ones.
    void setChoices(const std::vector<UploadVariableChoice>& choices, UploadDetectedViewMode mode);
    void setSelection(const std::set<std::string>& selection);

    UploadDetectedViewMode mode() const { return mode_; }
    const std::set<std::string>& selection() const { return selection_; }
    const Row& rowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const UploadVariableChoice* choiceAt(int row) const;
    const UploadProjectGroupOrder* groupAt(int row) const;
    // The choices of the card a row belongs to, in the card's order; none outside a card.
    std::vector<UploadVariableChoice> choicesOfGroup(int row) const;
    // The row of a choice id, or -1.
    int rowOfChoice(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<UploadVariableChoice> choices_;
    UploadDetectedViewMode mode_ = UploadDetectedViewMode::projects;
    std::vector<UploadProjectGroupOrder> groups_; // indices into choices_
    std::vector<std::size_t> allNamesOrder_;      // indices into choices_
    std::vector<Row> rows_;
    std::set<std::string> selection_;
};

} // namespace quorvel
