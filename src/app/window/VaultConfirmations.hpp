#pragma once

#include "app/window/WindowState.hpp"
#include "core/support/Uuid.hpp"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QString;
class QPushButton;
class QMessageBox;
class QWidget;

namespace quorvel {

class RenameVaultDialog;
struct EnvVault;
class WindowContext;

// The vault's context menu and the window's three confirmations: renaming a vault, deleting a vault and
// removing a variable. Each dialog is open exactly while its field of the state is set; sync() opens or
// dismisses it in every render pass. A dialog's way out clears the field and closes the dialog first, and
// only then starts the model's operation.
class VaultConfirmations : public QObject {
    Q_OBJECT

public:
    // The row after a variable's among those shown; none after the last.
    using NextRow = std::function<std::optional<Uuid>(const Uuid& variableID)>;

    // The dialogs are window-modal over `window`.
    VaultConfirmations(WindowContext& context, ConfirmationsState& state, NextRow nextRow, QWidget* window);

    void requestRenameVault(const Uuid& vaultID);
    void requestDeleteVault(const Uuid& vaultID);
    // The vault's context menu, built but not shown; the window owns it.
    QMenu* vaultContextMenu(const Uuid& vaultID);
    void sync();

    // The removal's question: the key, and the tracked file of `vault` when it has one.
    static QString removeVariableMessage(const std::string& key, const EnvVault* vault);

    // Open dialogs, for tests; null while closed.
    RenameVaultDialog* renameVaultDialog() const { return renameDialog_; }
    QMessageBox* deleteVaultDialog() const { return deleteDialog_; }
    QMessageBox* removeVariableDialog() const { return removeDialog_; }

signals:
    // A variable's removal was confirmed and starts now; it ended, removed or refused, and its selection
    // is set.
    void variableRemovalConfirmed();
    void variableRemovalEnded();

private:
    void openRenameDialog();
    void openDeleteDialog();
    void openRemoveDialog();
    // On the destructive button, the pending item is cleared, the dialog closed and then `start` runs on it;
    // on any other way out it is only cleared.
    template <typename Pending, typename Start>
    void answer(QMessageBox*& dialog, QPushButton* destructive, std::optional<Pending>& pending, Start start);
    // Closes the dialogs whose fields were cleared at once, then asks for a render.
    void settle();

    // The variable's row that the removal empties, and which is selected once it lands.
    void removeVariable(const PendingVariable& variable);

    WindowContext& context_;
    ConfirmationsState& state_;
    NextRow nextRow_;
    QWidget& window_;
    RenameVaultDialog* renameDialog_ = nullptr;
    QMessageBox* deleteDialog_ = nullptr;
    QMessageBox* removeDialog_ = nullptr;
};

} // namespace quorvel
