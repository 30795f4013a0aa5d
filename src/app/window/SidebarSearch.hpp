#pragma once

#include "app/logic/SearchIndex.hpp"
#include "app/window/WindowState.hpp"

#include <QObject>
#include <cstddef>
#include <optional>
#include <vector>

namespace quorvel {

class FocusState;
class VaultSidebar;
class WindowContext;

// The sidebar's searches: the vault filter, the variable filter of the selected vault and the search over
// every variable, with its include and exclude filters. It keeps the index of the model's state, answers
// the sidebar's edits and fills the sidebar in each render pass.
class SidebarSearch : public QObject {
    Q_OBJECT

public:
    SidebarSearch(WindowContext& context, SearchState& state, VaultSidebar& sidebar, FocusState& focus,
                  QObject* parent);

    // After every change of the model's state.
    void rebuildIndex();
    // Positions in the selected vault's variables that the filter keeps, in stored order.
    std::vector<std::size_t> filteredVariables(std::optional<std::size_t> selectedVault) const;
    void render();

private:
    std::vector<std::size_t> filteredVaults() const;
    std::vector<std::size_t> allVariableSearchVaults() const;
    bool isAllVariableSearchVisible() const;
    void connectSidebar();
    void clearAllVariableSearch();

    WindowContext& context_;
    SearchState& state_;
    VaultSidebar& sidebar_;
    FocusState& focus_;
    SearchIndex index_;
};

} // namespace quorvel
