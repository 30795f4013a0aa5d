/*
 * Main window that ties the model, the shared window state and the presenters together. The
 * constructor fills each empty seam with a platform default, builds the frame, then creates the
 * search, confirmation, unlock, table and sheet presenters, which all share state_ and delays_.
 * Model and widget signals change state_ and call scheduleRender, which coalesces them into one
 * renderNow per event-loop turn; renderNow pushes the state out to the lock gate, the workspace,
 * the presenters and the hooks, then emits rendered. The first show queues the load and then
 * appear(); until appeared_ is set, model handlers leave the editor alone.
 */
#include "app/window/MainWindow.hpp"

#include "app/theme/FocusState.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/widgets/FileDialogs.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/Style.hpp"
#include "app/window/Delays.hpp"
#include "app/window/ModalFocus.hpp"
#include "app/window/OpaqueBlurEffect.hpp"
#include "app/window/RemovalFocus.hpp"
#include "app/window/SheetPresenter.hpp"
#include "app/window/SidebarSearch.hpp"
#include "app/window/TablePresenter.hpp"
#include "app/window/UnlockFlow.hpp"
#include "app/window/UnlockGate.hpp"
#include "app/window/VariableTable.hpp"
#include "app/window/VaultHeader.hpp"
#include "app/window/VaultSidebar.hpp"
#include "app/window/WindowPlacement.hpp"
#include "app/window/WindowToolbar.hpp"
#include "app/window/composers/AddVariableBar.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "app/window/inspector/CollapsedInspector.hpp"
#include "app/window/inspector/InspectorColumn.hpp"
#include "core/support/BundleIdentifier.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

namespace quorvel {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : MainWindow(model, Seams{}, parent) {}

// Any seam left empty gets its default: the platform file dialogs, settings under the bundle
// identifier, the current date, and Qt timers.
MainWindow::MainWindow(AppModel& model, Seams seams, QWidget* parent)
    : QMainWindow(parent), model_(model), fileDialogs_(std::move(seams.fileDialogs)),
      settings_(std::move(seams.settings)), now_(std::move(seams.now)), delays_(std::move(seams.delays)) {
    setObjectName("mainWindow");
    if (!fileDialogs_)
        fileDialogs_ = FileDialogs::platform();
    if (!settings_)
        settings_ =
            std::make_shared<QSettings>(qtText::toQString(bundleIdentifier), QStringLiteral("Quorvel"));
    if (!now_)
        now_ = currentDate;
    if (!delays_)
        delays_ = Delays::timers();

    // Must come first: the presenters below take references to the frame's widgets and to focus_.
    buildFrame();
    search_ = makeOwned<SidebarSearch>(this, *this, state_.search, *frame_.sidebar, *focus_);
    confirmations_ = makeOwned<VaultConfirmations>(
        this, *this, state_.confirmations, [this](const Uuid& id) { return table_->nextShownRow(id); });
    unlock_ = makeOwned<UnlockFlow>(this, *this, state_, *delays_);
    table_ = makeOwned<TablePresenter>(this, *this, state_, *frame_.table, *search_, *delays_);
    auto* removalFocus =
        makeOwned<RemovalFocus>(static_cast<QWidget*>(this), *frame_.table, *frame_.bottomSlot);
    connect(confirmations_, &VaultConfirmations::variableRemovalConfirmed, removalFocus,
            &RemovalFocus::confirmed);
    // When a removal ends, the focus helper is told first, then a render is queued.
    connect(confirmations_, &VaultConfirmations::variableRemovalEnded, this, [this, removalFocus] {
        removalFocus->ended();
        scheduleRender();
    });
    connect(this, &MainWindow::rendered, removalFocus, &RemovalFocus::rendered);
    connectModel();
    setAddVariableBar(makeOwned<AddVariableBar>(frame_.bottomSlot, *this, state_.composer));
    // Each setter swaps a placeholder page in its slot for the real widget.
    setInspector(makeOwned<InspectorColumn>(frame_.inspectorSlot, *this, state_.composer,
                                            state_.confirmations, state_.hover, state_.inspector,
                                            std::shared_ptr<const DateText>()));
    setCollapsedInspector(makeOwned<CollapsedInspector>(frame_.inspectorSlot, *this, state_.inspector));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::onApplicationStateChanged);
    // The sheets follow the window's flags in every render.
    sheets_ = makeOwned<SheetPresenter>(this, *this, state_.sheets, *delays_);
    // Whichever dialog closes, the keyboard goes where it can be used.
    makeOwned<ModalFocus>(static_cast<QWidget*>(this));
    // A first render right away; a render queued by the setters above still fires, but finds
    // renderQueued_ cleared and does nothing.
    renderNow();
}

MainWindow::~MainWindow() = default;

void MainWindow::setHasSeenWelcomeTutorial(bool seen) {
    sheets_->setHasSeenWelcomeTutorial(seen);
}

void MainWindow::buildFrame() {
    resize(defaultWindowSize);
    // focus_ has to exist before buildWindowFrame, which takes it.
    focus_ = makeOwned<FocusState>(this);
    frame_ = buildWindowFrame(*this, *focus_, styles_, now_, [this] {
        // Read on every call, so the table sees the current hover and copied markers.
        return VariableTable::Markers{state_.hover.hoveredVariableID, state_.hover.copiedVariableValueID};
    });
    connect(frame_.addVariablesPrompt, &QPushButton::clicked, this, [this] { enterEditMode(); });
    connect(frame_.alert, &QMessageBox::finished, this, [this] { model_.dismissError(); });
    connectToolbar();
    connectWorkspace();
    connectSidebar();
    // Focus changes are mirrored into the search state so the next render shows them.
    connect(focus_, &FocusState::changed, this, [this] {
        state_.search.focusedSearchField = focus_->field();
        scheduleRender();
    });
    // Applies the colours once; after that only palette changes call restyle.
    restyle();
}

void MainWindow::enterEditMode() {
    state_.composer.showEditControls = true;
    state_.inspector.showInspector = true;
    scheduleRender();
}

void MainWindow::connectToolbar() {
    connect(frame_.gate, &UnlockGate::unlockRequested, this, [this] { unlockFromLaunch(); });
    connect(frame_.gate, &UnlockGate::keychainDialogCancelRequested, &model_,
            &AppModel::dismissKeychainDialog);
    connect(frame_.toolbar, &WindowToolbar::unlockRequested, this, [this] { unlockFromLaunch(); });
    connect(frame_.toolbar, &WindowToolbar::importRequested, this,
            [this] { model_.setPresentImporter(true); });
    connect(frame_.toolbar, &WindowToolbar::reloadRequested, this, [this] {
        // Tested again when it runs: an edit or an import may have started in between.
        QTimer::singleShot(0, this, [this] {
            if (canReloadFromKeychain())
                model_.reload("Reloaded from Keychain");
        });
    });
    connect(frame_.toolbar, &WindowToolbar::exportRequested, this,
            [this] { sheets_->prepareExportPicker(); });
    // With no selected vault, an empty path is copied.
    connect(frame_.toolbar, &WindowToolbar::shareRequested, this, [this] {
        const EnvVault* vault = model_.selectedVault();
        model_.copyToClipboard(vault ? vault->projectPath : std::string(), "project path");
    });
    connect(frame_.toolbar, &WindowToolbar::inspectorToggleRequested, this, [this] {
        state_.inspector.showInspector = !state_.inspector.showInspector;
        scheduleRender();
    });
}

void MainWindow::connectWorkspace() {
    connect(frame_.header, &VaultHeader::filterEdited, this, [this](std::string text) {
        state_.search.variableSearchText = std::move(text);
        scheduleRender();
    });
    connect(frame_.header, &VaultHeader::addRequested, this, [this] { enterEditMode(); });
    connect(frame_.header, &VaultHeader::editRequested, this, [this] {
        // An open box keeps what is typed in it.
        if (!state_.composer.showEditControls)
            syncEditor();
        enterEditMode();
    });
}

void MainWindow::connectSidebar() {
    connect(frame_.sidebar, &VaultSidebar::vaultChosen, this,
            [this](Uuid id) { model_.setSelectedVaultID(id); });
    connect(frame_.sidebar, &VaultSidebar::resultChosen, this,
            [this](Uuid vaultID, Uuid variableID) { selectSearchResult(vaultID, variableID); });
    // The menu deletes itself once closed, so each request builds a fresh one.
    connect(frame_.sidebar, &VaultSidebar::vaultMenuRequested, this, [this](Uuid id, QPoint position) {
        QMenu* menu = confirmations_->vaultContextMenu(id);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(position);
    });
    connect(frame_.sidebar, &VaultSidebar::createProjectRequested, this, [this] {
        sheets_->prepareNewProjectCreator();
        state_.sheets.showNewProjectCreator = true;
        scheduleRender();
    });
    connect(frame_.sidebar, &VaultSidebar::uploadProjectRequested, this, [this] {
        sheets_->prepareExistingProjectUpload();
        state_.sheets.showExistingProjectUpload = true;
        scheduleRender();
    });
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    const bool themeChanged =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
    // The same restyling_ guard as in restyle(): palette changes raised while restyling start no
    // second pass.
    if (themeChanged && !restyling_)
        restyle();
}

void MainWindow::restyle() {
    restyling_ = true;
    styles_.apply();
    frame_.gate->restyle();
    frame_.sidebar->restyle();
    frame_.header->restyle();
    frame_.table->restyle();
    restyling_ = false;
}

void MainWindow::connectModel() {
    // The search index is rebuilt on every state change, but the editor follows the stored
    // variable only after appear().
    connect(&model_, &AppModel::stateChanged, this, [this] {
        search_->rebuildIndex();
        if (appeared_)
            followStoredVariable();
        scheduleRender();
    });
    connect(&model_, &AppModel::selectedVaultIDChanged, this, [this] {
        if (appeared_) {
            table_->keepSelectionInSelectedVault();
            syncEditor();
        }
        scheduleRender();
    });
    connect(&model_, &AppModel::selectedVariableIDChanged, this, [this] {
        if (appeared_)
            syncEditor();
        scheduleRender();
    });
    connect(&model_, &AppModel::searchFocusRequestChanged, this, [this] {
        if (appeared_ && model_.searchFocusRequest())
            focusSearchField(model_.searchFocusRequest()->field);
    });
    connect(&model_, &AppModel::errorMessageChanged, this, [this] { showErrorIfAny(); });
    // Signals that need nothing but a redraw.
    for (auto signal :
         {&AppModel::statusChanged, &AppModel::isWorkingChanged, &AppModel::hasUnlockedSecretStateChanged,
          &AppModel::serviceChanged, &AppModel::dotenvScanStateChanged, &AppModel::duplicateHintsChanged,
          &AppModel::activeApprovalsChanged, &AppModel::waitingForKeychainDialogChanged})
        connect(&model_, signal, this, &MainWindow::scheduleRender);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // appearQueued_ covers the gap between the first show and appear(), so only the first show
    // gets past this line.
    if (appeared_ || appearQueued_)
        return;
    // Sized once the menu bar is in place and before the window is mapped; a later move to another
    // screen keeps the size the person chose.
    fitWindowToScreen(*this, true);
    // The window handle can be null; without one, screen changes are not followed.
    if (QWindow* handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, [this] { fitWindowToScreen(*this, false); });
    appearQueued_ = true;
    updateShortcutHints();
    // The load starts one turn after the show; appear() is handed to onGuiThread with what load
    // returns and the window as context.
    QTimer::singleShot(0, this, [this] { onGuiThread(this, model_.load(), [this] { appear(); }); });
}

void MainWindow::appear() {
    appeared_ = true;
    syncEditor();
    // Decided once, now: a window that opens over vaults never shows the tutorial by itself.
    state_.sheets.showTutorial = !state_.sheets.hasSeenWelcomeTutorial && model_.state().vaults.empty();
    scheduleRender();
    unlockFromLaunch();
}

void MainWindow::updateShortcutHints() {
    // A named action with a non-empty shortcut overrides the fallback; e.g. with no
    // "filterVariablesAction" child, the header shows Ctrl+L in the platform's native text.
    const auto hint = [this](const char* action, QKeySequence fallback) {
        if (const auto* found = findChild<QAction*>(QString::fromLatin1(action));
            found && !found->shortcut().isEmpty())
            fallback = found->shortcut();
        return fallback.toString(QKeySequence::NativeText);
    };
    frame_.sidebar->setShortcutHints(
        hint("searchVaultsAction", QKeySequence(Qt::CTRL | Qt::Key_F)),
        hint("searchAllVariablesAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)));
    frame_.header->setFilterHint(hint("filterVariablesAction", QKeySequence(Qt::CTRL | Qt::Key_L)));
}

void MainWindow::unlockFromLaunch() {
    unlock_->unlockFromLaunch();
}

bool MainWindow::canReloadFromKeychain() const {
    return unlock_->canReloadFromKeychain();
}

void MainWindow::onApplicationStateChanged(Qt::ApplicationState applicationState) {
    unlock_->onApplicationStateChanged(applicationState);
}

// Null when there is no selected vault, no selected id, or the id is not among this vault's
// variables.
const EnvVariable* MainWindow::selectedVariable() const {
    const EnvVault* vault = model_.selectedVault();
    const std::optional<Uuid>& id = model_.selectedVariableID();
    if (vault == nullptr || !id)
        return nullptr;
    for (const EnvVariable& variable : vault->variables)
        if (variable.id == *id)
            return &variable;
    return nullptr;
}

// Fills the composer from the selected variable, or clears it when there is none, and resets the
// edited flags.
void MainWindow::syncEditor() {
    ComposerState& composer = state_.composer;
    if (const EnvVariable* variable = selectedVariable()) {
        composer.editKey = variable->key;
        composer.editValue = variable->value;
        composer.editScope = variable->scope;
        composer.editVariableID = variable->id;
    } else {
        composer.editKey.clear();
        composer.editValue.clear();
        composer.editScope.clear();
        composer.editVariableID.reset();
    }
    composer.editEdited = {};
    scheduleRender();
}

void MainWindow::followStoredVariable() {
    ComposerState& composer = state_.composer;
    const EnvVariable* variable = selectedVariable();
    // Closed, or holding another variable: filled afresh.
    if (!composer.showEditControls || variable == nullptr || composer.editVariableID != variable->id) {
        syncEditor();
        return;
    }
    // Each field is passed with its own edited flag and its stored value.
    composer::followStored(composer.editKey, composer.editEdited.key, variable->key);
    composer::followStored(composer.editValue, composer.editEdited.value, variable->value);
    composer::followStored(composer.editScope, composer.editEdited.scope, variable->scope);
    scheduleRender();
}

void MainWindow::handleDotenvScanState(const DotenvScanState& scanState) {
    sheets_->handleDotenvScanState(scanState);
}

QMenu* MainWindow::vaultContextMenu(const Uuid& vaultID) {
    return confirmations_->vaultContextMenu(vaultID);
}

void MainWindow::prepareExportPicker() {
    sheets_->prepareExportPicker();
}

void MainWindow::focusSearchField(SearchFocusField field) {
    // The named field takes the focus itself, one turn later.
    if (field != SearchFocusField::allVariableSearch) {
        focus_->setField(field);
        return;
    }
    // The panel has to exist before its field can take the focus.
    state_.search.isAllVariableSearchPresented = true;
    // Rendered synchronously so the panel exists when the timer below gives its field the focus.
    renderNow();
    QTimer::singleShot(0, this, [this] { focus_->setField(SearchFocusField::allVariableSearch); });
}

void MainWindow::selectSearchResult(const Uuid& vaultID, const Uuid& variableID) {
    // Vault first, then the variable within it; the editor is filled at once, without waiting for
    // appeared_.
    model_.setSelectedVaultID(vaultID);
    model_.setSelectedVariableID(variableID);
    state_.inspector.showInspector = true;
    syncEditor();
    scheduleRender();
}

QMessageBox* MainWindow::errorAlert() const {
    // Null while the alert is hidden.
    return frame_.alert->isVisible() ? frame_.alert : nullptr;
}

void MainWindow::showErrorIfAny() {
    const std::optional<std::string>& message = model_.errorMessage();
    if (!message) {
        // A cleared error hides an alert that is still open.
        if (frame_.alert->isVisible())
            frame_.alert->hide();
        return;
    }
    // A second failure while the alert is open replaces its text.
    frame_.alert->setText(qtText::toQString(*message));
    if (!frame_.alert->isVisible())
        frame_.alert->open();
}

void MainWindow::replaceSlotPage(QStackedWidget* slot, QWidget*& page, QWidget* replacement) {
    // The old index keeps the page order; a page not in the slot gives -1, and insertWidget then
    // appends.
    const int index = slot->indexOf(page);
    slot->removeWidget(page);
    retire(page);
    page = replacement;
    slot->insertWidget(index, page);
    scheduleRender();
}

void MainWindow::setAddVariableBar(QWidget* bar) {
    bar->setObjectName("addVariableBar");
    replaceSlotPage(frame_.bottomSlot, frame_.addVariableBar, bar);
}

void MainWindow::setInspector(QWidget* inspector) {
    replaceSlotPage(frame_.inspectorSlot, frame_.inspector, inspector);
}

void MainWindow::setCollapsedInspector(QWidget* strip) {
    replaceSlotPage(frame_.inspectorSlot, frame_.collapsedInspector, strip);
}

void MainWindow::addRenderHook(std::function<void()> hook) {
    // Hooks are kept for the window's lifetime and run on every render, after the confirmations
    // and before the sheets.
    renderHooks_.push_back(std::move(hook));
    scheduleRender();
}

void MainWindow::scheduleRender() {
    // Coalesces: e.g. three signals in one turn start one timer and give one render.
    if (renderQueued_)
        return;
    renderQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Skipped when renderNow ran in between and already cleared the flag.
        if (renderQueued_)
            renderNow();
    });
}

void MainWindow::renderNow() {
    // Cleared first, so a schedule made during this render queues the next one.
    renderQueued_ = false;
    renderLock();
    renderWorkspace();
    table_->render();
    search_->render();
    confirmations_->sync();
    for (const auto& hook : renderHooks_)
        hook();
    // The sheets come after the hooks, and rendered is emitted last, so listeners such as the
    // removal focus see the finished render.
    sheets_->sync();
    emit rendered();
}

void MainWindow::renderLock() {
    frame_.splitView->setEnabled(state_.isUnlocked);
    // One blur effect is made on locking and kept; blur_ only tracks it, the split view owns it.
    if (!state_.isUnlocked && blur_ == nullptr) {
        auto blur = std::make_unique<OpaqueBlurEffect>(*frame_.splitView, 10);
        blur_ = blur.get();
        frame_.splitView->setGraphicsEffect(blur.release());
    } else if (state_.isUnlocked && blur_ != nullptr) {
        // Installing null makes the split view delete the blur, so blur_ is only cleared here.
        frame_.splitView->setGraphicsEffect(nullptr);
        blur_ = nullptr;
    }
    frame_.gate->setVisible(!state_.isUnlocked);
    frame_.gate->render(state_.isUnlocking, model_.keychainDialogWait());
    // Raised on every render so the gate stays above the split view.
    frame_.gate->raise();
}

void MainWindow::renderWorkspace() {
    const EnvVault* vault = model_.selectedVault();
    const QString title = vault ? qtText::toQString(vault->name) : tr("No Vault");
    // The title and the status text are set only when they change; with no vault the title reads
    // "No Vault".
    if (windowTitle() != title)
        setWindowTitle(title);
    frame_.toolbar->render(
        {state_.isUnlocked, state_.isUnlocking, canReloadFromKeychain(), vault != nullptr});
    frame_.header->render({vault ? &vault->name : nullptr, vault ? &vault->projectPath : nullptr,
                           state_.search.variableSearchText, selectedVariable() != nullptr});
    // The composer bar while editing, otherwise the edit-mode prompt.
    frame_.bottomSlot->setCurrentWidget(state_.composer.showEditControls ? frame_.addVariableBar
                                                                         : frame_.editModePrompt);
    frame_.inspectorSlot->setCurrentWidget(state_.inspector.showInspector ? frame_.inspector
                                                                          : frame_.collapsedInspector);
    const QString status = qtText::toQString(model_.status());
    if (frame_.status->text() != status)
        frame_.status->setText(status);
}

} // namespace quorvel
