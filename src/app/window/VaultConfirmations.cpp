/*
 * Turns requests into dialogs through a shared ConfirmationsState. The request methods and the
 * context menu's actions store a pending vault or variable and ask for a render. sync() runs on
 * each render pass and opens or drops the matching dialog. The message boxes answer through
 * answer(), which copies and clears the pending item, calls settle() and only then calls the
 * model. A variable's removal also picks the next selection through the NextRow callback.
 */
#include "app/window/VaultConfirmations.hpp"

#include "app/theme/Symbols.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/window/RenameVaultDialog.hpp"
#include "app/window/WindowContext.hpp"
#include "core/support/Text.hpp"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace quorvel {

namespace {

// The message box of a destructive confirmation: Return and Escape both mean "Cancel".
QMessageBox* confirmation(QWidget* parent, const char* objectName, const QString& title,
                          const QString& message, const QString& destructiveTitle,
                          QPushButton*& destructive) {
    auto* box = makeOwned<QMessageBox>(parent);
    box->setObjectName(objectName);
    box->setWindowTitle(title);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    // Window-modal and opened with open() in answer(), so nothing blocks here: the choice comes
    // back through the box's finished signal.
    box->setWindowModality(Qt::WindowModal);
    destructive = box->addButton(destructiveTitle, QMessageBox::DestructiveRole);
    destructive->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("ConfirmButton"));
    QPushButton* cancel = box->addButton(VaultConfirmations::tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("CancelButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

} // namespace

VaultConfirmations::VaultConfirmations(WindowContext& context, ConfirmationsState& state, NextRow nextRow,
                                       QWidget* window)
    : QObject(window), context_(context), state_(state), nextRow_(std::move(nextRow)), window_(*window) {}

void VaultConfirmations::requestRenameVault(const Uuid& vaultID) {
    const EnvVault* found = context_.model().vaultWithID(vaultID);
    if (found == nullptr)
        return;
    // The id and name are copied out of the model's vault, so the state holds no pointer into it.
    // Selecting the vault makes the window show the one being asked about.
    PendingVault vault{found->id, found->name};
    context_.model().setSelectedVaultID(vault.id);
    state_.vaultRenameName = vault.name;
    state_.vaultToRename = std::move(vault);
    context_.requestRender();
}

void VaultConfirmations::requestDeleteVault(const Uuid& vaultID) {
    const EnvVault* found = context_.model().vaultWithID(vaultID);
    if (found == nullptr)
        return;
    PendingVault vault{found->id, found->name};
    context_.model().setSelectedVaultID(vault.id);
    // Unlike a rename, no typed text is kept; the stored name is handed to deleteVault together
    // with the id.
    state_.vaultToDelete = std::move(vault);
    context_.requestRender();
}

QMenu* VaultConfirmations::vaultContextMenu(const Uuid& vaultID) {
    auto* menu = makeOwned<QMenu>(&window_);
    menu->setObjectName("vaultContextMenu");
    QAction* rename = menu->addAction(Symbols::icon("pencil"), tr("Rename Vault"));
    rename->setObjectName("renameVaultAction");
    // Each action captures the vault's id by value, so it acts on the vault the menu was built
    // for, whatever is selected when it fires.
    connect(rename, &QAction::triggered, this, [this, vaultID] { requestRenameVault(vaultID); });
    QAction* remove = menu->addAction(Symbols::icon("trash"), tr("Delete from Quorvel"));
    remove->setObjectName("deleteVaultAction");
    connect(remove, &QAction::triggered, this, [this, vaultID] { requestDeleteVault(vaultID); });
    return menu;
}

void VaultConfirmations::sync() {
    if (state_.vaultToRename && renameDialog_ == nullptr)
        openRenameDialog();
    else if (!state_.vaultToRename)
        dismiss(renameDialog_);
    // Rendered on every pass, whether just opened or already open, so the field shows the name
    // held in the state.
    if (renameDialog_ != nullptr)
        renameDialog_->render(state_.vaultRenameName);

    if (state_.vaultToDelete && deleteDialog_ == nullptr)
        openDeleteDialog();
    else if (!state_.vaultToDelete)
        dismiss(deleteDialog_);

    if (state_.variablePendingDelete && removeDialog_ == nullptr)
        openRemoveDialog();
    else if (!state_.variablePendingDelete)
        dismiss(removeDialog_);
}

void VaultConfirmations::settle() {
    // The handlers clear their field themselves; syncing here closes the dialog right away rather
    // than at the next render pass.
    sync();
    context_.requestRender();
}

void VaultConfirmations::openRenameDialog() {
    renameDialog_ = makeOwned<RenameVaultDialog>(&window_);
    connect(renameDialog_, &RenameVaultDialog::nameEdited, this, [this](std::string name) {
        state_.vaultRenameName = std::move(name);
        context_.requestRender();
    });
    connect(renameDialog_, &RenameVaultDialog::cancelRequested, this, [this] {
        state_.vaultToRename.reset();
        settle();
    });
    connect(renameDialog_, &RenameVaultDialog::renameRequested, this, [this] {
        // A blank name leaves the dialog open, and a cleared field means the dialog was already
        // given up.
        if (!state_.vaultToRename || text::isBlank(state_.vaultRenameName))
            return;
        // Copied before the reset clears the pending vault, so the model call still has the id and
        // the name once the dialog is gone.
        const Uuid vaultID = state_.vaultToRename->id;
        // Passed on as typed; the model trims it.
        const std::string name = state_.vaultRenameName;
        state_.vaultToRename.reset();
        settle();
        context_.model().renameVault(vaultID, name);
    });
    renameDialog_->render(state_.vaultRenameName);
    renameDialog_->open();
}

void VaultConfirmations::openDeleteDialog() {
    QPushButton* destructive = nullptr;
    deleteDialog_ = confirmation(&window_, "deleteVaultDialog", tr("Delete Vault"),
                                 tr("This removes the vault from your Quorvel config. It does not delete the "
                                    "project folder or dotenv file."),
                                 tr("Delete from Quorvel"), destructive);
    answer(deleteDialog_, destructive, state_.vaultToDelete,
           [this](const PendingVault& vault) { context_.model().deleteVault(vault.id, vault.name); });
}

// There are three cases. With no vault or no tracked file, the question names only the vault. With
// a tracked file whose name is empty, it names a generic tracked file. Otherwise it names the
// file, so API_KEY with .env.local reads "Remove API_KEY from the vault and from .env.local?".
QString VaultConfirmations::removeVariableMessage(const std::string& key, const EnvVault* vault) {
    // The key and the file it leaves, never the value: the user sees what goes, selected or not.
    const QString name = qtText::toQString(key);
    if (vault == nullptr || !vault->dotenvFileName)
        return tr("Remove %1 from the vault?").arg(name);
    // An empty file name still means a tracked file.
    if (vault->dotenvFileName->empty())
        return tr("Remove %1 from the vault and from its tracked dotenv file?").arg(name);
    return tr("Remove %1 from the vault and from %2?").arg(name, qtText::toQString(*vault->dotenvFileName));
}

void VaultConfirmations::openRemoveDialog() {
    // Only reached from sync() while a variable is pending, so the dereference below has a value.
    // The file counts as tracked whenever its name is present, even empty, which matches
    // removeVariableMessage.
    const EnvVault* vault = context_.model().selectedVault();
    const bool tracked = vault != nullptr && vault->dotenvFileName.has_value();
    QPushButton* destructive = nullptr;
    removeDialog_ =
        confirmation(&window_, "removeVariableDialog", tr("Remove Variable"),
                     removeVariableMessage(state_.variablePendingDelete->key, vault),
                     tracked ? tr("Remove from Vault and .env") : tr("Remove from Vault"), destructive);
    answer(removeDialog_, destructive, state_.variablePendingDelete,
           [this](const PendingVariable& variable) { removeVariable(variable); });
}

void VaultConfirmations::removeVariable(const PendingVariable& variable) {
    // The model then selects the vault's first variable; the selection goes to the next row instead, the
    // one the user sees below the removed one, else none.
    const std::optional<Uuid> next = nextRow_ ? nextRow_(variable.id) : std::nullopt;
    // The next row was asked for above, before the deletion starts, while the removed row is still
    // among those shown; an empty callback gives none.
    emit variableRemovalConfirmed();
    onGuiThread(
        this, context_.model().deleteVariable(variable.id, variable.key), [this, id = variable.id, next] {
            // Reads the selected vault as it stands once deleteVariable's result is back.
            AppModel& model = context_.model();
            const EnvVault* vault = model.selectedVault();
            // Used twice: to see that the removed variable is gone, and to check that the next row
            // still exists before selecting it, else the selection is cleared.
            const auto holds = [&](const Uuid& wanted) {
                return vault != nullptr &&
                       std::any_of(vault->variables.begin(), vault->variables.end(),
                                   [&](const EnvVariable& candidate) { return candidate.id == wanted; });
            };
            // Refused: the variable is still there, and so is the selection.
            if (vault != nullptr && !holds(id))
                model.setSelectedVariableID(next && holds(*next) ? next : std::nullopt);
            emit variableRemovalEnded();
        });
}

template <typename Pending, typename Start>
void VaultConfirmations::answer(QMessageBox*& dialog, QPushButton* destructive,
                                std::optional<Pending>& pending, Start start) {
    // The box is captured as it is now, and dialog by reference to the member. A finished signal
    // from a box the member no longer holds, such as one dismissed and replaced, is ignored.
    QMessageBox* box = dialog;
    connect(box, &QMessageBox::finished, this, [this, box, &dialog, destructive, &pending, start] {
        if (box != dialog)
            return;
        // Copied before the reset destroys the pending value. Only the destructive button yields
        // it, so Cancel, Escape or closing the box give none.
        const std::optional<Pending> confirmed =
            box->clickedButton() == destructive ? pending : std::optional<Pending>();
        pending.reset();
        settle();
        if (confirmed)
            start(*confirmed);
    });
    box->open();
}

} // namespace quorvel
