#pragma once

#include "app/window/WindowState.hpp"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class Delays;
struct EnvVault;
class SidebarSearch;
class VariableTable;
class WindowContext;

// The variable table of the selected vault: its rows, the filter, the selection, the hover and the copied
// marker. A click on a value copies it from the model's state, never from the table.
class TablePresenter : public QObject {
    Q_OBJECT

public:
    // How long a copied marker stays.
    static constexpr std::chrono::milliseconds copiedMarkerDuration{1200};

    TablePresenter(WindowContext& context, WindowState& state, VariableTable& table,
                   const SidebarSearch& search, Delays& delays, QObject* parent);

    void render();
    // The first shown row after that variable's, in the selected vault; none when it is the last shown.
    std::optional<Uuid> nextShownRow(const Uuid& variableID) const;
    // After a change of vault: keeps the selected variable when the vault has it, else selects its first.
    void keepSelectionInSelectedVault();

private:
    // The selection is always a row the user sees: when a filter (or a new state) hides the selected
    // variable, the next shown row after it takes its place, else none. Not while the edit box holds text
    // of it that is not stored: the variable stays selected, hidden, with that text, until the user saves
    // or resets it, and stays so until the filter next changes, so that its save does not move on either.
    void keepSelectionShown(const EnvVault* vault);
    void copyValue(const Uuid& variableID);
    void copyKey(const Uuid& variableID);
    // The variable of the selected vault with that id; null when there is none.
    const EnvVariable* variable(const Uuid& variableID) const;
    void showCopiedFeedback(const Uuid& variableID);

    WindowContext& context_;
    const SearchState& search_;
    const ComposerState& composer_;
    HoverState& hover_;
    VariableTable& table_;
    const SidebarSearch& filter_;
    Delays& delays_;
    // Counts state changes, so that the table rebuilds its rows only for a new state or another vault.
    std::uint64_t stateGeneration_ = 0;
    std::uint64_t tableGeneration_ = ~std::uint64_t(0);
    std::optional<Uuid> tableVaultID_;
    std::optional<std::string> tableFilter_;
    // The rows shown, as positions in the vault.
    std::vector<std::size_t> shownRows_;
    // At the last render: the vault shown and the selected variable.
    std::optional<Uuid> shownVaultID_;
    std::optional<Uuid> shownSelection_;
    // The hidden variable kept selected for the edit box's text, and the filter that hid it.
    std::optional<Uuid> heldSelection_;
    std::string heldFilter_;
};

} // namespace quorvel
