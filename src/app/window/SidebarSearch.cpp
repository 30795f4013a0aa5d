/*
 * Keeps the sidebar's search texts in the shared search state and a search index over the model's
 * state, which answers each filter as positions into the model's vaults and variables. Edits write
 * their text and ask for a render, and render reads the texts back, queries the index and gives
 * the sidebar one full set of inputs. The index is a snapshot, so rebuildIndex must run after each
 * state change and before the next render, or its positions may not match the vaults render reads.
 */
#include "app/window/SidebarSearch.hpp"

#include "app/logic/WindowBadges.hpp"
#include "app/theme/FocusState.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/QtText.hpp"
#include "app/window/VaultSidebar.hpp"
#include "app/window/WindowContext.hpp"
#include "core/support/Text.hpp"

#include <QLineEdit>

namespace quorvel {

SidebarSearch::SidebarSearch(WindowContext& context, SearchState& state, VaultSidebar& sidebar,
                             FocusState& focus, QObject* parent)
    : QObject(parent), context_(context), state_(state), sidebar_(sidebar), focus_(focus),
      index_(context.model().state()) {
    connectSidebar();
}

void SidebarSearch::connectSidebar() {
    // Each edit lands in its own field of the state, then one render.
    const auto edits = [this](auto signal, std::string SearchState::*field) {
        // The text arrives by value and moves into the field that the pointer-to-member names, so
        // each signal writes only its own text.
        connect(&sidebar_, signal, this, [this, field](std::string text) {
            state_.*field = std::move(text);
            context_.requestRender();
        });
    };
    edits(&VaultSidebar::vaultSearchEdited, &SearchState::vaultSearchText);
    edits(&VaultSidebar::allVariableSearchEdited, &SearchState::allVariableSearchText);
    edits(&VaultSidebar::includeVaultsEdited, &SearchState::allVariableIncludeVaultsText);
    edits(&VaultSidebar::excludeVaultsEdited, &SearchState::allVariableExcludeVaultsText);
    connect(&sidebar_, &VaultSidebar::clearAllVariableSearchRequested, this,
            [this] { clearAllVariableSearch(); });
}

// The three texts empty and the presented flag drops, so of the conditions in
// isAllVariableSearchVisible only a focused search field could still keep the panel shown, which
// is why focus is dropped too.
void SidebarSearch::clearAllVariableSearch() {
    state_.allVariableSearchText.clear();
    state_.allVariableIncludeVaultsText.clear();
    state_.allVariableExcludeVaultsText.clear();
    state_.isAllVariableSearchPresented = false;
    for (SearchFocusField field :
         {SearchFocusField::allVariableSearch, SearchFocusField::allVariableIncludeVaults,
          SearchFocusField::allVariableExcludeVaults})
        if (QLineEdit* edit = sidebar_.field(field); edit->hasFocus())
            edit->clearFocus();
    focus_.setField(std::nullopt);
    context_.requestRender();
}

void SidebarSearch::rebuildIndex() {
    index_ = SearchIndex(context_.model().state());
}

// No selected vault gives an empty list rather than a filter over some other vault.
std::vector<std::size_t> SidebarSearch::filteredVariables(std::optional<std::size_t> selectedVault) const {
    return selectedVault ? index_.filteredVariables(*selectedVault, state_.variableSearchText)
                         : std::vector<std::size_t>{};
}

std::vector<std::size_t> SidebarSearch::filteredVaults() const {
    return index_.filteredVaults(state_.vaultSearchText);
}

// The vaults that the search over every variable covers, narrowed by the include and exclude
// texts; render reports how many.
std::vector<std::size_t> SidebarSearch::allVariableSearchVaults() const {
    return index_.searchedVaults(state_.allVariableIncludeVaultsText, state_.allVariableExcludeVaultsText);
}

// For example, an include text of prod with an empty search text keeps the panel open, yet render
// lists no results, since those also need a search text that is not blank.
bool SidebarSearch::isAllVariableSearchVisible() const {
    return state_.isAllVariableSearchPresented ||
           state_.focusedSearchField == SearchFocusField::allVariableSearch ||
           !text::isBlank(state_.allVariableSearchText) ||
           !text::isBlank(state_.allVariableIncludeVaultsText) ||
           !text::isBlank(state_.allVariableExcludeVaultsText);
}

void SidebarSearch::render() {
    const AppModel& model = context_.model();
    VaultSidebar::Inputs inputs;
    inputs.vaultSearchText = state_.vaultSearchText;
    inputs.allVariableSearchVisible = isAllVariableSearchVisible();
    inputs.allVariableSearchText = state_.allVariableSearchText;
    inputs.allVariableIncludeVaultsText = state_.allVariableIncludeVaultsText;
    inputs.allVariableExcludeVaultsText = state_.allVariableExcludeVaultsText;
    inputs.selectedVaultID = model.selectedVaultID();
    const auto& vaults = model.state().vaults;
    // Without a visible panel and a search text that is not blank, showsResults and hits keep the
    // values Inputs starts with.
    if (inputs.allVariableSearchVisible && !text::isBlank(state_.allVariableSearchText)) {
        inputs.showsResults = true;
        const std::vector<std::size_t> searched = allVariableSearchVaults();
        const std::vector<SearchHit> hits = index_.results(state_.allVariableSearchText, searched);
        inputs.resultCount = hits.size();
        inputs.searchedVaultCount = searched.size();
        inputs.hits.reserve(hits.size());
        for (const SearchHit& hit : hits) {
            // The hit's positions index straight into the model's vaults and their variables, so
            // they hold only while the index was built from this same state.
            const EnvVault& vault = vaults[hit.vault];
            const EnvVariable& variable = vault.variables[hit.variable];
            inputs.hits.push_back({variable.id, vault.id, qtText::toQString(variable.key),
                                   qtText::toQString(vault.name), std::nullopt, false});
        }
    }
    // Vault rows follow the vault filter's order, and a row is marked selected when its id equals
    // the model's selected vault.
    for (std::size_t position : filteredVaults()) {
        const EnvVault& vault = vaults[position];
        inputs.vaults.push_back({vault.id, vault.id, qtText::toQString(vault.name),
                                 qtText::toQString(vault.projectPath), vaultBadge(vault.name),
                                 inputs.selectedVaultID == vault.id});
    }
    sidebar_.render(inputs);
}

} // namespace quorvel
