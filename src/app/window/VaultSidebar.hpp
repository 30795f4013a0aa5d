#pragma once

#include "app/logic/SearchFocusField.hpp"
#include "app/widgets/Style.hpp"
#include "app/window/VaultListModel.hpp"
#include "core/support/Uuid.hpp"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace quorvel {

class FocusState;

// The sidebar: the vault search, the "Search Variables" section, the vault list with its context menu and
// the two project buttons. It shows what render() is given and reports every user edit and action; the
// window owns the state.
class VaultSidebar : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::string vaultSearchText;
        bool allVariableSearchVisible = false;
        std::string allVariableSearchText;
        std::string allVariableIncludeVaultsText;
        std::string allVariableExcludeVaultsText;
        // Counts and hits appear only for a query that is not blank.
        bool showsResults = false;
        std::size_t resultCount = 0;
        std::size_t searchedVaultCount = 0;
        std::vector<VaultListModel::Row> hits;
        std::vector<VaultListModel::Row> vaults;
        std::optional<Uuid> selectedVaultID;
    };

    explicit VaultSidebar(FocusState& focus, QWidget* parent = nullptr);

    void render(const Inputs& inputs);
    void restyle() { styles_.apply(); }
    // The field for a focus request; null for the fields that live elsewhere.
    QLineEdit* field(SearchFocusField field) const;
    QListView* vaultList() const { return vaults_; }
    QListView* resultList() const { return results_; }
    // The native text of the menu's real shortcuts.
    void setShortcutHints(const QString& vaultSearch, const QString& allVariableSearch);

signals:
    void vaultSearchEdited(std::string text);
    void allVariableSearchEdited(std::string text);
    void includeVaultsEdited(std::string text);
    void excludeVaultsEdited(std::string text);
    void clearAllVariableSearchRequested();
    void vaultChosen(Uuid vaultID);
    void resultChosen(Uuid vaultID, Uuid variableID);
    void vaultMenuRequested(Uuid vaultID, QPoint globalPosition);
    void createProjectRequested();
    void uploadProjectRequested();

protected:
    // Return, Enter and Space on the current hit choose it, as a click does; Tab into the hits makes the
    // first one current when none is.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseResult(const QModelIndex& index);

    style::ThemedStyles styles_;
    QLineEdit* vaultSearch_ = nullptr;
    QLabel* vaultSearchHint_ = nullptr;
    QLabel* allVariableSearchHint_ = nullptr;
    QWidget* allVariableSection_ = nullptr;
    QLineEdit* allVariableSearch_ = nullptr;
    QLineEdit* include_ = nullptr;
    QLineEdit* exclude_ = nullptr;
    QToolButton* clear_ = nullptr;
    QWidget* counts_ = nullptr;
    QLabel* resultCount_ = nullptr;
    QLabel* vaultCount_ = nullptr;
    QLabel* noResults_ = nullptr;
    QListView* results_ = nullptr;
    VaultListModel* resultModel_ = nullptr;
    QListView* vaults_ = nullptr;
    VaultListModel* vaultModel_ = nullptr;
    QPushButton* createProject_ = nullptr;
    QPushButton* uploadProject_ = nullptr;
    bool rendering_ = false;
};

} // namespace quorvel
