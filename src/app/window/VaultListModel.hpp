#pragma once

#include "app/logic/WindowBadges.hpp"
#include "core/support/Uuid.hpp"

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <vector>

namespace quorvel {

// The rows of the sidebar's vault list, or of the all-variable search hits: two lines of plain text, an
// optional badge and the marker of the selected vault.
class VaultListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1, secondLineRole, symbolRole, tintRole, pinnedRole };

    struct Row {
        Uuid id;
        // For a hit, the variable; `owner` is its vault.
        Uuid owner;
        QString firstLine;
        QString secondLine;
        std::optional<VaultBadge> badge;
        bool pinned = false;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Resets only when the rows differ, so that a render keeps scroll position and hover.
    void setRows(std::vector<Row> rows);
    const Row* rowAt(int row) const;
    std::optional<int> rowOf(const Uuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> rows_;
};

} // namespace quorvel
