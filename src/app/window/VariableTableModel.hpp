#pragma once

#include "app/logic/RelativeDateText.hpp"
#include "app/logic/WindowBadges.hpp"
#include "core/model/EnvVault.hpp"
#include "core/support/Date.hpp"

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace quorvel {

// The rows of the variable table. It never holds a value: only its masked form, which is what every role
// of the Value column gives (display, tooltip, accessibility, drag).
class VariableTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { keyColumn, valueColumn, scopeColumn, updatedColumn, columnCount_ };
    enum Role { idRole = Qt::UserRole + 1, tintRole };

    struct Row {
        Uuid id;
        QString key;
        QString masked;
        QString scope;
        BadgeTint tint;
        Date updatedAt;
    };

    explicit VariableTableModel(Clock now, QObject* parent = nullptr);

    // Every variable of the shown vault; then `show` picks the rows the filter keeps.
    void setVariables(const std::vector<EnvVariable>& variables);
    void show(std::vector<std::size_t> positions);
    // Repaints the relative dates.
    void refreshDates();

    // Every row of the vault, shown or not.
    const std::vector<Row>& rows() const { return all_; }
    const Row* rowAt(int row) const;
    std::optional<int> rowOf(const Uuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    Clock now_;
    RelativeDateText dates_;
    std::vector<Row> all_;
    std::vector<std::size_t> shown_;
};

} // namespace quorvel
