#pragma once

#include "app/logic/ExportSelection.hpp"
#include "app/sheets/SheetDialog.hpp"

#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace quorvel {

class ElidedLabel;

struct ExportInputs {
    // The selected vault without its values; absent without a vault.
    std::optional<ExportVault> vault;
    std::set<Uuid> selection;
};

// The export sheet: one tick per variable (key and scope only), the count, and the two ways out.
class ExportVariablesDialog : public SheetDialog {
    Q_OBJECT

public:
    explicit ExportVariablesDialog(QWidget* parent);

    void setInputs(const ExportInputs& inputs);

    // The row's checkbox for a variable, for tests; null when there is none.
    QCheckBox* checkBoxFor(const Uuid& id) const;

signals:
    void selectionEdited(const std::set<Uuid>& selection);
    void cancelRequested();
    void exportRequested();

protected:
    void restyle() override;

private:
    void rebuildRows();
    void toggle(const Uuid& id, bool on);

    ExportInputs inputs_;
    QWidget* vaultBlock_ = nullptr;
    QLabel* vaultName_ = nullptr;
    ElidedLabel* vaultPath_ = nullptr;
    QLabel* count_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<std::pair<Uuid, QCheckBox*>> rows_;
    // The rows' colours, started afresh with each new set of rows.
    style::ThemedStyles rowStyles_;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
    // The last control before the ticks in the Tab order.
    QWidget* beforeRows_ = nullptr;
};

} // namespace quorvel
