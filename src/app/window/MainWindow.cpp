#include "app/window/MainWindow.hpp"

#include "app/logic/UploadChoices.hpp"
#include "app/theme/EnvDivider.hpp"
#include "app/theme/FocusState.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/FileDialogs.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Style.hpp"
#include "app/window/ActivityPanelWidget.hpp"
#include "app/window/Delays.hpp"
#include "app/window/OpaqueBlurEffect.hpp"
#include "app/window/RenameVaultDialog.hpp"
#include "app/window/SheetPresenter.hpp"
#include "app/window/UnlockGate.hpp"
#include "app/window/VariableTable.hpp"
#include "app/window/VaultHeader.hpp"
#include "app/window/VaultSidebar.hpp"
#include "app/window/WindowToolbar.hpp"
#include "app/window/composers/AddVariableBar.hpp"
#include "app/window/inspector/CollapsedInspector.hpp"
#include "app/window/inspector/InspectorColumn.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Text.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvel {

namespace {

constexpr const char* hasSeenWelcomeTutorialKey = "hasSeenWelcomeTutorial";

std::unique_ptr<EnvDivider> divider(EnvDivider::Axis axis) {
    return std::make_unique<EnvDivider>(axis);
}

bool isBlank(std::string_view text) {
    return text::trimWhitespaceAndNewlines(text).empty();
}

// The message box of a destructive confirmation: Return and Escape both mean "Cancel".
std::unique_ptr<QMessageBox> confirmation(QWidget* parent, const char* objectName, const QString& title,
                                          const QString& message, const QString& destructiveTitle,
                                          QPushButton*& destructive) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName(objectName);
    box->setWindowTitle(title);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setWindowModality(Qt::WindowModal);
    destructive = box->addButton(destructiveTitle, QMessageBox::DestructiveRole);
    destructive->setObjectName(QString::fromLatin1(objectName) + "ConfirmButton");
    QPushButton* cancel = box->addButton(MainWindow::tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QString::fromLatin1(objectName) + "CancelButton");
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

// Closes a dialog that the window no longer presents; it goes once the event loop comes back.
template <typename Dialog> void dismiss(Dialog*& dialog) {
    if (dialog == nullptr)
        return;
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
}

} // namespace

MainWindow::MainWindow(AppModel& model, QWidget* parent) : MainWindow(model, Seams{}, parent) {}

MainWindow::MainWindow(AppModel& model, Seams seams, QWidget* parent)
    : QMainWindow(parent), model_(model), fileDialogs_(std::move(seams.fileDialogs)),
      settings_(std::move(seams.settings)), now_(std::move(seams.now)), delays_(std::move(seams.delays)) {
    setObjectName("mainWindow");
    if (!fileDialogs_)
        fileDialogs_ = FileDialogs::platform();
    if (!settings_)
        settings_ = std::make_shared<QSettings>(
            QString::fromUtf8(bundleIdentifier.data(), qsizetype(bundleIdentifier.size())),
            QStringLiteral("Quorvel"));
    if (!now_)
        now_ = currentDate;
    if (!delays_)
        delays_ = Delays::timers();
    state_.hasSeenWelcomeTutorial = settings_->value(hasSeenWelcomeTutorialKey, false).toBool();
    index_ = SearchIndex(model_.state());

    buildFrame();
    connectModel();
    setAddVariableBar(std::make_unique<AddVariableBar>(*this));
    setInspector(std::make_unique<InspectorColumn>(*this));
    setCollapsedInspector(std::make_unique<CollapsedInspector>(*this));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::onApplicationStateChanged);
    // The sheets follow the window's flags in every render.
    sheets_ = std::make_unique<SheetPresenter>(*this).release();
    renderNow();
}

MainWindow::~MainWindow() = default;

void MainWindow::setHasSeenWelcomeTutorial(bool seen) {
    state_.hasSeenWelcomeTutorial = seen;
    settings_->setValue(hasSeenWelcomeTutorialKey, seen);
    settings_->sync();
}

void MainWindow::buildFrame() {
    resize(1180, 760);
    auto root = std::make_unique<QWidget>();
    root->setObjectName("rootLayer");
    root->setMinimumSize(1080, 680);
    styles_.fill(root.get(), EnvColor::canvas);
    auto grid = std::make_unique<QGridLayout>();
    grid->setContentsMargins(0, 0, 0, 0);

    auto split = std::make_unique<QSplitter>(Qt::Horizontal);
    split->setObjectName("splitView");
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);

    auto focus = std::make_unique<FocusState>(this);
    focus_ = focus.release();
    auto sidebar = std::make_unique<VaultSidebar>(*focus_);
    sidebar_ = sidebar.get();
    split->addWidget(sidebar.release());

    auto workspace = std::make_unique<QWidget>();
    workspace->setObjectName("mainWorkspace");
    auto row = std::make_unique<QHBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto column = std::make_unique<QWidget>();
    column->setObjectName("workspaceColumn");
    column->setMinimumWidth(0);
    styles_.fill(column.get(), EnvColor::panel);
    auto columnLayout = std::make_unique<QVBoxLayout>();
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    auto toolbar = std::make_unique<WindowToolbar>();
    toolbar_ = toolbar.get();
    columnLayout->addWidget(toolbar.release());
    columnLayout->addWidget(divider(EnvDivider::Axis::horizontal).release());
    auto header = std::make_unique<VaultHeader>(*focus_);
    header_ = header.get();
    columnLayout->addWidget(header.release());
    columnLayout->addWidget(divider(EnvDivider::Axis::horizontal).release());
    auto table = std::make_unique<VariableTable>(now_, [this] {
        return VariableTable::Markers{state_.hoveredVariableID, state_.copiedVariableValueID};
    });
    table_ = table.get();
    columnLayout->addWidget(table.release(), 1);
    columnLayout->addWidget(divider(EnvDivider::Axis::horizontal).release());

    auto bottom = std::make_unique<QStackedWidget>();
    bottom->setObjectName("bottomSlot");
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto prompt = std::make_unique<QWidget>();
    prompt->setObjectName("editModePrompt");
    styles_.fill(prompt.get(), EnvColor::canvas);
    auto promptLayout = std::make_unique<QHBoxLayout>();
    promptLayout->setContentsMargins(12, 12, 12, 12);
    promptLayout->addStretch(1);
    auto promptButton = std::make_unique<QPushButton>(tr("Add Variables"));
    promptButton->setObjectName("addVariablesPromptButton");
    promptButton->setAutoDefault(false);
    promptButton->setToolTip(tr("Add a variable or paste dotenv lines"));
    promptButton->setFont(style::font(style::Font::headline));
    styles_.sheet(promptButton.get(), [] {
        return QStringLiteral(
                   "QPushButton { padding: 6px 12px; color: %1; background: %2; border: 1px solid %3;"
                   " border-radius: 6px; }")
            .arg(style::css(style::color(EnvColor::ink)), style::css(style::color(EnvColor::panel)),
                 style::css(style::color(EnvColor::separator)));
    });
    Symbols::apply(*promptButton.get(), "key.fill");
    connect(promptButton.get(), &QPushButton::clicked, this, [this] {
        state_.showEditControls = true;
        state_.showInspector = true;
        scheduleRender();
    });
    promptLayout->addWidget(promptButton.release());
    prompt->setLayout(promptLayout.release());
    editModePrompt_ = prompt.get();
    bottom->addWidget(prompt.release());
    auto bar = std::make_unique<QWidget>();
    bar->setObjectName("addVariableBar");
    styles_.fill(bar.get(), EnvColor::canvas);
    addVariableBar_ = bar.get();
    bottom->addWidget(bar.release());
    bottomSlot_ = bottom.get();
    columnLayout->addWidget(bottom.release());
    column->setLayout(columnLayout.release());
    row->addWidget(column.release(), 1);
    row->addWidget(divider(EnvDivider::Axis::vertical).release());

    auto inspectorSlot = std::make_unique<QStackedWidget>();
    inspectorSlot->setObjectName("inspectorSlot");
    auto inspector = std::make_unique<QScrollArea>();
    inspector->setObjectName("inspector");
    inspector->setFixedWidth(360);
    inspector->setFrameShape(QFrame::NoFrame);
    styles_.fill(inspector.get(), EnvColor::canvas);
    inspector_ = inspector.get();
    inspectorSlot->addWidget(inspector.release());
    auto collapsed = std::make_unique<QWidget>();
    collapsed->setObjectName("collapsedInspector");
    collapsed->setFixedWidth(54);
    styles_.fill(collapsed.get(), EnvColor::canvas);
    collapsedInspector_ = collapsed.get();
    inspectorSlot->addWidget(collapsed.release());
    inspectorSlot_ = inspectorSlot.get();
    row->addWidget(inspectorSlot.release());
    workspace->setLayout(row.release());
    split->addWidget(workspace.release());
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 880});
    splitView_ = split.get();
    grid->addWidget(split.release(), 0, 0);

    auto gate = std::make_unique<UnlockGate>();
    gate_ = gate.get();
    grid->addWidget(gate.release(), 0, 0, Qt::AlignCenter);
    root->setLayout(grid.release());
    root_ = root.get();
    setCentralWidget(root.release());

    auto status = std::make_unique<QLabel>();
    status->setObjectName("statusLabel");
    status->setTextFormat(Qt::PlainText);
    status_ = status.get();
    statusBar()->addWidget(status.release(), 1);

    auto alert = std::make_unique<QMessageBox>(this);
    alert->setObjectName("errorAlert");
    alert->setWindowTitle("Quorvel");
    alert->setTextFormat(Qt::PlainText);
    alert->setStandardButtons(QMessageBox::Ok);
    alert->setWindowModality(Qt::WindowModal);
    alert_ = alert.release();
    connect(alert_, &QMessageBox::finished, this, [this] { model_.dismissError(); });

    connect(gate_, &UnlockGate::unlockRequested, this, [this] { unlockFromLaunch(); });
    connect(toolbar_, &WindowToolbar::unlockRequested, this, [this] { unlockFromLaunch(); });
    connect(toolbar_, &WindowToolbar::importRequested, this, [this] { model_.setPresentImporter(true); });
    connect(toolbar_, &WindowToolbar::reloadRequested, this, [this] {
        // Tested again when it runs: an edit or an import may have started in between.
        QTimer::singleShot(0, this, [this] {
            if (canReloadFromKeychain())
                model_.reload("Reloaded from Keychain");
        });
    });
    connect(toolbar_, &WindowToolbar::exportRequested, this, [this] { prepareExportPicker(); });
    connect(toolbar_, &WindowToolbar::shareRequested, this, [this] {
        const EnvVault* vault = model_.selectedVault();
        model_.copyToClipboard(vault ? vault->projectPath : std::string(), "project path");
    });
    connect(toolbar_, &WindowToolbar::inspectorToggleRequested, this, [this] {
        state_.showInspector = !state_.showInspector;
        scheduleRender();
    });
    connect(header_, &VaultHeader::filterEdited, this, [this](std::string text) {
        state_.variableSearchText = std::move(text);
        scheduleRender();
    });
    connect(header_, &VaultHeader::addRequested, this, [this] {
        state_.showEditControls = true;
        state_.showInspector = true;
        scheduleRender();
    });
    connect(header_, &VaultHeader::editRequested, this, [this] {
        syncEditor();
        state_.showEditControls = true;
        state_.showInspector = true;
        scheduleRender();
    });
    connect(table_, &VariableTable::rowChosen, this, [this](Uuid id) { model_.setSelectedVariableID(id); });
    connect(table_, &VariableTable::valueClicked, this, [this](Uuid id) { copyValue(id); });
    connect(table_, &VariableTable::hoverChanged, this, [this](std::optional<Uuid> id) {
        if (state_.hoveredVariableID == id)
            return;
        state_.hoveredVariableID = id;
        table_->repaintMarkers();
    });

    connect(sidebar_, &VaultSidebar::vaultSearchEdited, this, [this](std::string text) {
        state_.vaultSearchText = std::move(text);
        scheduleRender();
    });
    connect(sidebar_, &VaultSidebar::allVariableSearchEdited, this, [this](std::string text) {
        state_.allVariableSearchText = std::move(text);
        scheduleRender();
    });
    connect(sidebar_, &VaultSidebar::includeVaultsEdited, this, [this](std::string text) {
        state_.allVariableIncludeVaultsText = std::move(text);
        scheduleRender();
    });
    connect(sidebar_, &VaultSidebar::excludeVaultsEdited, this, [this](std::string text) {
        state_.allVariableExcludeVaultsText = std::move(text);
        scheduleRender();
    });
    connect(sidebar_, &VaultSidebar::clearAllVariableSearchRequested, this, [this] {
        state_.allVariableSearchText.clear();
        state_.allVariableIncludeVaultsText.clear();
        state_.allVariableExcludeVaultsText.clear();
        state_.isAllVariableSearchPresented = false;
        for (SearchFocusField field :
             {SearchFocusField::allVariableSearch, SearchFocusField::allVariableIncludeVaults,
              SearchFocusField::allVariableExcludeVaults})
            if (QLineEdit* edit = sidebar_->field(field); edit->hasFocus())
                edit->clearFocus();
        focus_->setField(std::nullopt);
        scheduleRender();
    });
    connect(sidebar_, &VaultSidebar::vaultChosen, this, [this](Uuid id) { model_.setSelectedVaultID(id); });
    connect(sidebar_, &VaultSidebar::resultChosen, this,
            [this](Uuid vaultID, Uuid variableID) { selectSearchResult(vaultID, variableID); });
    connect(sidebar_, &VaultSidebar::vaultMenuRequested, this, [this](Uuid id, QPoint position) {
        QMenu* menu = vaultContextMenu(id).release();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(position);
    });
    connect(sidebar_, &VaultSidebar::createProjectRequested, this, [this] {
        prepareNewProjectCreator();
        state_.showNewProjectCreator = true;
        scheduleRender();
    });
    connect(sidebar_, &VaultSidebar::uploadProjectRequested, this, [this] {
        prepareExistingProjectUpload();
        state_.showExistingProjectUpload = true;
        scheduleRender();
    });

    connect(focus_, &FocusState::changed, this, [this] {
        state_.focusedSearchField = focus_->field();
        scheduleRender();
    });
    restyle();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    const bool themeChanged =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
    if (themeChanged && !restyling_)
        restyle();
}

void MainWindow::restyle() {
    restyling_ = true;
    styles_.apply();
    gate_->restyle();
    sidebar_->restyle();
    header_->restyle();
    table_->restyle();
    restyling_ = false;
}

void MainWindow::connectModel() {
    connect(&model_, &AppModel::stateChanged, this, [this] {
        ++stateGeneration_;
        index_ = SearchIndex(model_.state());
        if (appeared_) {
            syncEditor();
            pruneSelectedExportVariables();
        }
        scheduleRender();
    });
    connect(&model_, &AppModel::selectedVaultIDChanged, this, [this] {
        if (appeared_)
            onSelectedVaultChanged();
        scheduleRender();
    });
    connect(&model_, &AppModel::selectedVariableIDChanged, this, [this] {
        if (appeared_)
            syncEditor();
        scheduleRender();
    });
    connect(&model_, &AppModel::dotenvScanStateChanged, this, [this] {
        if (appeared_)
            handleDotenvScanState(model_.dotenvScanState());
        scheduleRender();
    });
    connect(&model_, &AppModel::searchFocusRequestChanged, this, [this] {
        if (appeared_ && model_.searchFocusRequest())
            focusSearchField(model_.searchFocusRequest()->field);
    });
    connect(&model_, &AppModel::presentImporterChanged, this, [this] {
        presentImporterIfRequested();
        scheduleRender();
    });
    connect(&model_, &AppModel::errorMessageChanged, this, [this] { showErrorIfAny(); });
    for (auto signal :
         {&AppModel::statusChanged, &AppModel::isWorkingChanged, &AppModel::hasUnlockedSecretStateChanged,
          &AppModel::serviceChanged, &AppModel::duplicateHintsChanged, &AppModel::activeApprovalsChanged})
        connect(&model_, signal, this, &MainWindow::scheduleRender);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (appeared_ || appearQueued_)
        return;
    appearQueued_ = true;
    updateShortcutHints();
    QTimer::singleShot(0, this, [this] { model_.load().then(this, [this] { appear(); }); });
}

void MainWindow::appear() {
    appeared_ = true;
    syncEditor();
    // Decided once, now: a window that opens over vaults never shows the tutorial by itself.
    state_.showTutorial = !state_.hasSeenWelcomeTutorial && model_.state().vaults.empty();
    scheduleRender();
    unlockFromLaunch();
}

void MainWindow::updateShortcutHints() {
    const auto hint = [this](const char* action, QKeySequence fallback) {
        if (const auto* found = findChild<QAction*>(action); found && !found->shortcut().isEmpty())
            fallback = found->shortcut();
        return fallback.toString(QKeySequence::NativeText);
    };
    sidebar_->setShortcutHints(
        hint("searchVaultsAction", QKeySequence(Qt::CTRL | Qt::Key_F)),
        hint("searchAllVariablesAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)));
    header_->setFilterHint(hint("filterVariablesAction", QKeySequence(Qt::CTRL | Qt::Key_L)));
}

void MainWindow::unlockFromLaunch() {
    if (state_.isUnlocked || state_.isUnlocking)
        return;
    state_.isUnlocking = true;
    scheduleRender();
    onUnlockAnswer([this](bool unlocked) {
        // A silent failure means the service is not built yet: one more try, a quarter second later.
        if (!unlocked && !model_.errorMessage()) {
            delays_->after(launchUnlockRetryDelay, *this,
                           [this] { onUnlockAnswer([this](bool again) { finishUnlock(again); }); });
            return;
        }
        finishUnlock(unlocked);
    });
}

void MainWindow::onUnlockAnswer(std::function<void(bool)> answer) {
    // Not then(this, ...): Qt 6.4 asserts when that context is gone before the answer comes, as at a quit
    // during the prompt. The answer is posted to the GUI thread and dropped once the window is gone.
    model_.unlock().then([window = QPointer<MainWindow>(this), answer = std::move(answer)](bool unlocked) {
        QMetaObject::invokeMethod(
            qApp,
            [window, answer, unlocked] {
                if (window)
                    answer(unlocked);
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::finishUnlock(bool unlocked) {
    state_.isUnlocking = false;
    if (unlocked)
        state_.isUnlocked = true;
    scheduleRender();
}

bool MainWindow::canReloadFromKeychain() const {
    return state_.isUnlocked && !state_.isUnlocking && !state_.showEditControls &&
           !model_.presentImporter() && model_.service() != nullptr && model_.hasUnlockedSecretState() &&
           !model_.isWorking();
}

void MainWindow::onApplicationStateChanged(Qt::ApplicationState applicationState) {
    if (applicationState == Qt::ApplicationActive) {
        state_.scenePhase = ScenePhase::active;
        if (!state_.shouldReloadAfterActivation)
            return;
        // Cleared even when the reload is refused: a refused reload is dropped, not put off.
        state_.shouldReloadAfterActivation = false;
        QTimer::singleShot(0, this, [this] {
            if (canReloadFromKeychain())
                model_.reload("Reloaded after app activation");
        });
        return;
    }
    state_.scenePhase =
        applicationState == Qt::ApplicationInactive ? ScenePhase::inactive : ScenePhase::background;
    if (state_.isUnlocked)
        state_.shouldReloadAfterActivation = true;
}

const EnvVault* MainWindow::vaultWithID(const Uuid& id) const {
    for (const EnvVault& vault : model_.state().vaults)
        if (vault.id == id)
            return &vault;
    return nullptr;
}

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

void MainWindow::syncEditor() {
    if (const EnvVariable* variable = selectedVariable()) {
        state_.editKey = variable->key;
        state_.editValue = variable->value;
        state_.editScope = variable->scope;
    } else {
        state_.editKey.clear();
        state_.editValue.clear();
        state_.editScope.clear();
    }
    scheduleRender();
}

void MainWindow::pruneSelectedExportVariables() {
    std::set<Uuid> kept;
    if (const EnvVault* vault = model_.selectedVault())
        for (const EnvVariable& variable : vault->variables)
            if (state_.selectedExportVariableIDs.count(variable.id) != 0)
                kept.insert(variable.id);
    state_.selectedExportVariableIDs = std::move(kept);
}

void MainWindow::handleDotenvScanState(const DotenvScanState& scanState) {
    if (!state_.showExistingProjectUpload)
        return;
    const auto* completed = std::get_if<scanstate::Completed>(&scanState);
    if (completed == nullptr)
        return;
    state_.detectedUploadFiles = completed->files;
    // Every found variable starts ticked.
    state_.selectedUploadVariableIDs = selectAll(makeChoices(completed->files));
    scheduleRender();
}

void MainWindow::focusSearchField(SearchFocusField field) {
    // The named field takes the focus itself, one turn later.
    if (field != SearchFocusField::allVariableSearch) {
        focus_->setField(field);
        return;
    }
    // The panel has to exist before its field can take the focus.
    state_.isAllVariableSearchPresented = true;
    renderNow();
    QTimer::singleShot(0, this, [this] { focus_->setField(SearchFocusField::allVariableSearch); });
}

std::optional<std::size_t> MainWindow::selectedVaultPosition() const {
    const EnvVault* vault = model_.selectedVault();
    if (vault == nullptr)
        return std::nullopt;
    return std::size_t(vault - model_.state().vaults.data());
}

std::vector<std::size_t> MainWindow::filteredVariables() const {
    const std::optional<std::size_t> vault = selectedVaultPosition();
    return vault ? index_.filteredVariables(*vault, state_.variableSearchText) : std::vector<std::size_t>{};
}

std::vector<std::size_t> MainWindow::filteredVaults() const {
    return index_.filteredVaults(state_.vaultSearchText);
}

std::vector<std::size_t> MainWindow::allVariableSearchVaults() const {
    return index_.searchedVaults(state_.allVariableIncludeVaultsText, state_.allVariableExcludeVaultsText);
}

std::vector<SearchHit> MainWindow::allVariableSearchResults() const {
    return index_.results(state_.allVariableSearchText, allVariableSearchVaults());
}

bool MainWindow::isAllVariableSearchVisible() const {
    return state_.isAllVariableSearchPresented ||
           state_.focusedSearchField == SearchFocusField::allVariableSearch ||
           !isBlank(state_.allVariableSearchText) || !isBlank(state_.allVariableIncludeVaultsText) ||
           !isBlank(state_.allVariableExcludeVaultsText);
}

void MainWindow::selectSearchResult(const Uuid& vaultID, const Uuid& variableID) {
    model_.setSelectedVaultID(vaultID);
    model_.setSelectedVariableID(variableID);
    state_.showInspector = true;
    syncEditor();
    scheduleRender();
}

void MainWindow::onSelectedVaultChanged() {
    const EnvVault* vault = model_.selectedVault();
    const std::optional<Uuid> variableID = model_.selectedVariableID();
    const bool kept = variableID && vault &&
                      std::any_of(vault->variables.begin(), vault->variables.end(),
                                  [&](const EnvVariable& variable) { return variable.id == *variableID; });
    if (!kept)
        model_.setSelectedVariableID(
            vault && !vault->variables.empty() ? std::optional(vault->variables.front().id) : std::nullopt);
    state_.selectedExportVariableIDs.clear();
    syncEditor();
}

void MainWindow::prepareExportPicker() {
    const EnvVault* vault = model_.selectedVault();
    if (vault == nullptr)
        return;
    state_.selectedExportVariableIDs.clear();
    for (const EnvVariable& variable : vault->variables)
        state_.selectedExportVariableIDs.insert(variable.id);
    state_.showExportPicker = true;
    scheduleRender();
}

void MainWindow::prepareNewProjectCreator() {
    state_.newProjectName.clear();
    const std::filesystem::path home = paths::homeDirectory();
    const std::filesystem::path documents = home / "Documents";
    std::error_code error;
    state_.newProjectParentPath =
        std::filesystem::exists(documents, error) ? documents.string() : home.string();
}

void MainWindow::prepareExistingProjectUpload() {
    model_.resetDotenvScan();
    state_.existingProjectName.clear();
    state_.existingProjectPath = (paths::homeDirectory() / "Code").string();
    state_.detectedUploadFiles.clear();
    state_.selectedUploadVariableIDs.clear();
}

void MainWindow::requestRenameVault(const Uuid& vaultID) {
    const EnvVault* found = vaultWithID(vaultID);
    if (found == nullptr)
        return;
    EnvVault vault = *found;
    model_.setSelectedVaultID(vault.id);
    state_.vaultRenameName = vault.name;
    state_.vaultToRename = std::move(vault);
    scheduleRender();
}

void MainWindow::requestDeleteVault(const Uuid& vaultID) {
    const EnvVault* found = vaultWithID(vaultID);
    if (found == nullptr)
        return;
    EnvVault vault = *found;
    model_.setSelectedVaultID(vault.id);
    state_.vaultToDelete = std::move(vault);
    scheduleRender();
}

std::unique_ptr<QMenu> MainWindow::vaultContextMenu(const Uuid& vaultID) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("vaultContextMenu");
    QAction* rename = menu->addAction(Symbols::icon("pencil"), tr("Rename Vault"));
    rename->setObjectName("renameVaultAction");
    connect(rename, &QAction::triggered, this, [this, vaultID] { requestRenameVault(vaultID); });
    QAction* remove = menu->addAction(Symbols::icon("trash"), tr("Delete from Quorvel"));
    remove->setObjectName("deleteVaultAction");
    connect(remove, &QAction::triggered, this, [this, vaultID] { requestDeleteVault(vaultID); });
    return menu;
}

void MainWindow::copyValue(const Uuid& variableID) {
    model_.setSelectedVariableID(variableID);
    const EnvVault* vault = model_.selectedVault();
    if (vault == nullptr)
        return;
    // The value comes from the model's state, never from the table.
    for (const EnvVariable& variable : vault->variables) {
        if (variable.id == variableID) {
            model_.copySensitiveToClipboard(variable.value, variable.key);
            showCopiedFeedback(variableID);
            return;
        }
    }
}

void MainWindow::showCopiedFeedback(const Uuid& variableID) {
    state_.copiedVariableValueID = variableID;
    table_->repaintMarkers();
    delays_->after(copiedMarkerDuration, *this, [this, variableID] {
        if (state_.copiedVariableValueID == variableID) {
            state_.copiedVariableValueID.reset();
            table_->repaintMarkers();
        }
    });
}

void MainWindow::presentImporterIfRequested() {
    if (!model_.presentImporter() || importerOpen_)
        return;
    importerOpen_ = true;
    fileDialogs_->chooseDotenvFile(this, [this](std::optional<std::filesystem::path> file) {
        importerOpen_ = false;
        model_.setPresentImporter(false);
        if (file)
            model_.importDotenv(*file);
    });
}

QMessageBox* MainWindow::errorAlert() const {
    return alert_->isVisible() ? alert_ : nullptr;
}

void MainWindow::showErrorIfAny() {
    const std::optional<std::string>& message = model_.errorMessage();
    if (!message) {
        if (alert_->isVisible())
            alert_->hide();
        return;
    }
    // A second failure while the alert is open replaces its text.
    alert_->setText(QString::fromStdString(*message));
    if (!alert_->isVisible())
        alert_->open();
}

void MainWindow::syncDialogs() {
    if (state_.vaultToRename && renameDialog_ == nullptr)
        openRenameDialog();
    else if (!state_.vaultToRename)
        dismiss(renameDialog_);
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

void MainWindow::openRenameDialog() {
    auto dialog = std::make_unique<RenameVaultDialog>(this);
    renameDialog_ = dialog.release();
    connect(renameDialog_, &RenameVaultDialog::nameEdited, this, [this](std::string name) {
        state_.vaultRenameName = std::move(name);
        scheduleRender();
    });
    connect(renameDialog_, &RenameVaultDialog::cancelRequested, this, [this] {
        state_.vaultToRename.reset();
        renderNow();
    });
    connect(renameDialog_, &RenameVaultDialog::renameRequested, this, [this] {
        if (!state_.vaultToRename || isBlank(state_.vaultRenameName))
            return;
        const Uuid vaultID = state_.vaultToRename->id;
        // Passed on as typed; the model trims it.
        const std::string name = state_.vaultRenameName;
        state_.vaultToRename.reset();
        renderNow();
        model_.renameVault(vaultID, name);
    });
    renameDialog_->render(state_.vaultRenameName);
    renameDialog_->open();
}

void MainWindow::openDeleteDialog() {
    QPushButton* destructive = nullptr;
    deleteDialog_ = confirmation(this, "deleteVaultDialog", tr("Delete Vault"),
                                 tr("This removes the vault from your Quorvel config. It does not delete the "
                                    "project folder or dotenv file."),
                                 tr("Delete from Quorvel"), destructive)
                        .release();
    QMessageBox* box = deleteDialog_;
    connect(box, &QMessageBox::finished, this, [this, box, destructive] {
        if (box != deleteDialog_)
            return;
        const std::optional<EnvVault> vault =
            box->clickedButton() == destructive ? state_.vaultToDelete : std::optional<EnvVault>();
        state_.vaultToDelete.reset();
        renderNow();
        if (vault)
            model_.deleteVault(vault->id, vault->name);
    });
    box->open();
}

void MainWindow::openRemoveDialog() {
    const EnvVault* vault = model_.selectedVault();
    // An empty file name still means a tracked file.
    const bool tracked = vault != nullptr && vault->dotenvFileName.has_value();
    QPushButton* destructive = nullptr;
    removeDialog_ =
        confirmation(
            this, "removeVariableDialog", tr("Remove Variable"),
            tracked
                ? tr("This removes the selected key from Quorvel and from the vault's tracked dotenv file.")
                : tr("This removes the selected key from Quorvel."),
            tracked ? tr("Remove from Vault and .env") : tr("Remove from Vault"), destructive)
            .release();
    QMessageBox* box = removeDialog_;
    connect(box, &QMessageBox::finished, this, [this, box, destructive] {
        if (box != removeDialog_)
            return;
        const std::optional<EnvVariable> variable =
            box->clickedButton() == destructive ? state_.variablePendingDelete : std::optional<EnvVariable>();
        state_.variablePendingDelete.reset();
        renderNow();
        if (variable)
            model_.deleteVariable(variable->id, variable->key);
    });
    box->open();
}

void MainWindow::replaceSlotPage(QStackedWidget* slot, QWidget*& page, std::unique_ptr<QWidget> replacement) {
    const int index = slot->indexOf(page);
    slot->removeWidget(page);
    retire(page);
    page = replacement.release();
    slot->insertWidget(index, page);
    scheduleRender();
}

void MainWindow::setAddVariableBar(std::unique_ptr<QWidget> bar) {
    bar->setObjectName("addVariableBar");
    replaceSlotPage(bottomSlot_, addVariableBar_, std::move(bar));
}

void MainWindow::setInspector(std::unique_ptr<QWidget> inspector) {
    replaceSlotPage(inspectorSlot_, inspector_, std::move(inspector));
}

void MainWindow::setCollapsedInspector(std::unique_ptr<QWidget> strip) {
    replaceSlotPage(inspectorSlot_, collapsedInspector_, std::move(strip));
}

void MainWindow::addRenderHook(std::function<void()> hook) {
    renderHooks_.push_back(std::move(hook));
    scheduleRender();
}

void MainWindow::scheduleRender() {
    if (renderQueued_)
        return;
    renderQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (renderQueued_)
            renderNow();
    });
}

void MainWindow::renderNow() {
    renderQueued_ = false;
    renderLock();
    renderWorkspace();
    renderTable();
    renderSidebar();
    syncDialogs();
    for (const auto& hook : renderHooks_)
        hook();
    emit rendered();
}

void MainWindow::renderLock() {
    splitView_->setEnabled(state_.isUnlocked);
    if (!state_.isUnlocked && blur_ == nullptr) {
        auto blur = std::make_unique<OpaqueBlurEffect>(*splitView_, 10);
        blur_ = blur.get();
        splitView_->setGraphicsEffect(blur.release());
    } else if (state_.isUnlocked && blur_ != nullptr) {
        splitView_->setGraphicsEffect(nullptr);
        blur_ = nullptr;
    }
    gate_->setVisible(!state_.isUnlocked);
    gate_->render(state_.isUnlocking);
    gate_->raise();
}

void MainWindow::renderWorkspace() {
    const EnvVault* vault = model_.selectedVault();
    const QString title = vault ? QString::fromStdString(vault->name) : tr("No Vault");
    if (windowTitle() != title)
        setWindowTitle(title);
    toolbar_->render({state_.isUnlocked, state_.isUnlocking, canReloadFromKeychain(), vault != nullptr});
    header_->render({vault ? &vault->name : nullptr, vault ? &vault->projectPath : nullptr,
                     state_.variableSearchText, selectedVariable() != nullptr});
    bottomSlot_->setCurrentWidget(state_.showEditControls ? addVariableBar_ : editModePrompt_);
    inspectorSlot_->setCurrentWidget(state_.showInspector ? inspector_ : collapsedInspector_);
    const QString status = QString::fromStdString(model_.status());
    if (status_->text() != status)
        status_->setText(status);
}

void MainWindow::renderTable() {
    const EnvVault* vault = model_.selectedVault();
    const std::optional<Uuid> vaultID = vault ? std::optional(vault->id) : std::nullopt;
    if (tableGeneration_ != stateGeneration_ || tableVaultID_ != vaultID) {
        table_->setVariables(vault ? vault->variables : std::vector<EnvVariable>{});
        tableGeneration_ = stateGeneration_;
        tableVaultID_ = vaultID;
        tableFilter_.reset();
    }
    if (tableFilter_ != state_.variableSearchText) {
        table_->show(filteredVariables());
        tableFilter_ = state_.variableSearchText;
    }
    table_->select(model_.selectedVariableID());
    table_->repaintMarkers();
}

void MainWindow::renderSidebar() {
    VaultSidebar::Inputs inputs;
    inputs.vaultSearchText = state_.vaultSearchText;
    inputs.allVariableSearchVisible = isAllVariableSearchVisible();
    inputs.allVariableSearchText = state_.allVariableSearchText;
    inputs.allVariableIncludeVaultsText = state_.allVariableIncludeVaultsText;
    inputs.allVariableExcludeVaultsText = state_.allVariableExcludeVaultsText;
    inputs.selectedVaultID = model_.selectedVaultID();
    const auto& vaults = model_.state().vaults;
    if (inputs.allVariableSearchVisible && !isBlank(state_.allVariableSearchText)) {
        inputs.showsResults = true;
        const std::vector<std::size_t> searched = allVariableSearchVaults();
        const std::vector<SearchHit> hits = index_.results(state_.allVariableSearchText, searched);
        inputs.resultCount = hits.size();
        inputs.searchedVaultCount = searched.size();
        inputs.hits.reserve(hits.size());
        for (const SearchHit& hit : hits) {
            const EnvVault& vault = vaults[hit.vault];
            const EnvVariable& variable = vault.variables[hit.variable];
            inputs.hits.push_back({variable.id, vault.id, QString::fromStdString(variable.key),
                                   QString::fromStdString(vault.name), std::nullopt, false});
        }
    }
    for (std::size_t position : filteredVaults()) {
        const EnvVault& vault = vaults[position];
        inputs.vaults.push_back({vault.id, vault.id, QString::fromStdString(vault.name),
                                 QString::fromStdString(vault.projectPath), vaultBadge(vault.name),
                                 inputs.selectedVaultID == vault.id});
    }
    sidebar_->render(inputs);
}

} // namespace quorvel
