/*
 * Drives the variable table from the model's selected vault. Each render rebinds rows only when
 * the state generation, counted from stateChanged, or the vault changed, refilters only when the
 * search text changed, then keeps the selection on a shown row and repaints markers. Clicked ids
 * are looked up in the model's state, so copies use stored values; hover and copied markers live
 * in the shared hover state.
 */
#include "app/window/TablePresenter.hpp"

#include "app/viewmodel/AppModel.hpp"
#include "app/window/Delays.hpp"
#include "app/window/SidebarSearch.hpp"
#include "app/window/VariableTable.hpp"
#include "app/window/WindowContext.hpp"
#include "app/window/composers/ComposerRules.hpp"

#include <algorithm>

namespace quorvel {

TablePresenter::TablePresenter(WindowContext& context, WindowState& state, VariableTable& table,
                               const SidebarSearch& search, Delays& delays, QObject* parent)
    : QObject(parent), context_(context), search_(state.search), composer_(state.composer),
      hover_(state.hover), table_(table), filter_(search), delays_(delays) {
    AppModel& model = context_.model();
    connect(&model, &AppModel::stateChanged, this, [this] { ++stateGeneration_; });
    connect(&table_, &VariableTable::rowChosen, this,
            [this](Uuid id) { context_.model().setSelectedVariableID(id); });
    connect(&table_, &VariableTable::valueClicked, this, [this](Uuid id) { copyValue(id); });
    connect(&table_, &VariableTable::keyCopyRequested, this, [this](Uuid id) { copyKey(id); });
    // A hover signal with the same id costs no repaint.
    connect(&table_, &VariableTable::hoverChanged, this, [this](std::optional<Uuid> id) {
        if (hover_.hoveredVariableID == id)
            return;
        hover_.hoveredVariableID = id;
        table_.repaintMarkers();
    });
}

// With no vault, or an empty one, the selection becomes none.
void TablePresenter::keepSelectionInSelectedVault() {
    AppModel& model = context_.model();
    const EnvVault* vault = model.selectedVault();
    const std::optional<Uuid> variableID = model.selectedVariableID();
    const bool kept = variableID && vault &&
                      std::any_of(vault->variables.begin(), vault->variables.end(),
                                  [&](const EnvVariable& variable) { return variable.id == *variableID; });
    if (!kept)
        model.setSelectedVariableID(
            vault && !vault->variables.empty() ? std::optional(vault->variables.front().id) : std::nullopt);
}

void TablePresenter::render() {
    const AppModel& model = context_.model();
    const EnvVault* vault = model.selectedVault();
    const std::optional<Uuid> vaultID = vault ? std::optional(vault->id) : std::nullopt;
    bool rowsChanged = false;
    // tableGeneration_ starts at the maximum and stateGeneration_ at zero, so the first render
    // binds. Resetting tableFilter_ makes the filter below rerun over the new rows.
    if (tableGeneration_ != stateGeneration_ || tableVaultID_ != vaultID) {
        // A static empty list outlives this call, so the table can bind to it when no vault is
        // selected.
        static const std::vector<EnvVariable> none;
        // Bound, not copied: a copy would hold every value once more.
        table_.setVariables(vault ? vault->variables : none);
        tableGeneration_ = stateGeneration_;
        tableVaultID_ = vaultID;
        tableFilter_.reset();
    }
    // An empty tableFilter_ never equals a string, so a reset forces this step even for an
    // unchanged search text.
    if (tableFilter_ != search_.variableSearchText) {
        // The position comes from pointer difference, which relies on selectedVault pointing into
        // the state's vault list.
        const std::optional<std::size_t> position =
            vault ? std::optional(std::size_t(vault - model.state().vaults.data())) : std::nullopt;
        shownRows_ = filter_.filteredVariables(position);
        table_.show(shownRows_);
        tableFilter_ = search_.variableSearchText;
        rowsChanged = true;
    }
    // The selection check runs only after a change of rows, selection or vault; selecting and
    // repainting run on every pass.
    if (rowsChanged || model.selectedVariableID() != shownSelection_ || shownVaultID_ != vaultID)
        keepSelectionShown(vault);
    table_.select(model.selectedVariableID());
    table_.repaintMarkers();
}

std::optional<Uuid> TablePresenter::nextShownRow(const Uuid& variableID) const {
    const EnvVault* vault = context_.model().selectedVault();
    if (vault == nullptr || shownVaultID_ != vault->id)
        return std::nullopt;
    const auto at = std::find_if(vault->variables.begin(), vault->variables.end(),
                                 [&](const EnvVariable& variable) { return variable.id == variableID; });
    // An id missing from the vault gives its size as the position, so no row qualifies. With rows
    // 0, 2 and 5 shown and the variable at 2, the result is the id at 5.
    const auto position = std::size_t(at - vault->variables.begin());
    // The shown rows come in the vault's order.
    for (const std::size_t row : shownRows_)
        if (row > position && row < vault->variables.size() && vault->variables[row].id != variableID)
            return vault->variables[row].id;
    return std::nullopt;
}

void TablePresenter::keepSelectionShown(const EnvVault* vault) {
    AppModel& model = context_.model();
    shownVaultID_ = vault ? std::optional(vault->id) : std::nullopt;
    const std::optional<Uuid> selected = model.selectedVariableID();
    const bool shown = vault != nullptr && selected &&
                       std::any_of(shownRows_.begin(), shownRows_.end(), [&](std::size_t row) {
                           return row < vault->variables.size() && vault->variables[row].id == *selected;
                       });
    // A hidden selection stays when it was already held under this filter or the composer holds
    // its unsaved edits; the first keeps a just-saved variable until the filter changes.
    // Otherwise, with rows 0 and 3 shown and position 1 hidden, row 3 is chosen, and with none
    // after it, nothing.
    if (vault != nullptr && selected && !shown) {
        const EnvVariable* stored = variable(*selected);
        const bool held = heldSelection_ == selected && heldFilter_ == search_.variableSearchText;
        if (stored != nullptr && (held || composer::holdsEdits(composer_, *stored))) {
            heldSelection_ = selected;
            heldFilter_ = search_.variableSearchText;
        } else {
            heldSelection_.reset();
            model.setSelectedVariableID(nextShownRow(*selected));
        }
    } else {
        heldSelection_.reset();
    }
    // Recorded so render can skip the check until the selection changes.
    shownSelection_ = model.selectedVariableID();
}

const EnvVariable* TablePresenter::variable(const Uuid& variableID) const {
    const EnvVault* vault = context_.model().selectedVault();
    if (vault == nullptr)
        return nullptr;
    const auto found = std::find_if(vault->variables.begin(), vault->variables.end(),
                                    [&](const EnvVariable& candidate) { return candidate.id == variableID; });
    return found == vault->variables.end() ? nullptr : &*found;
}

void TablePresenter::copyValue(const Uuid& variableID) {
    AppModel& model = context_.model();
    // The clicked row is selected even if its id is not found; only the copy and its marker need
    // the stored variable.
    model.setSelectedVariableID(variableID);
    if (const EnvVariable* found = variable(variableID)) {
        model.copySensitiveToClipboard(found->value, found->key);
        showCopiedFeedback(variableID);
    }
}

// The key is no secret: a plain copy, as the inspector's Key row makes.
void TablePresenter::copyKey(const Uuid& variableID) {
    if (const EnvVariable* found = variable(variableID))
        context_.model().copyToClipboard(found->key, "key");
}

// Only a timer whose id is still marked clears it: copy A, then B 500 ms later, and A's timer at
// 1200 ms sees B and does nothing, while B's clears it at 1700 ms.
void TablePresenter::showCopiedFeedback(const Uuid& variableID) {
    hover_.copiedVariableValueID = variableID;
    table_.repaintMarkers();
    delays_.after(copiedMarkerDuration, *this, [this, variableID] {
        if (hover_.copiedVariableValueID == variableID) {
            hover_.copiedVariableValueID.reset();
            table_.repaintMarkers();
        }
    });
}

} // namespace quorvel
