/*
 * Opens, feeds and dismisses the window's four sheets: the welcome tutorial, project creation,
 * existing-project upload and variable export. The names, paths, detected files and selections
 * live here, not in the sheets; each sheet's edit signal writes into these members, and a render
 * method pushes them back through the sheet's setInputs. The model's stateChanged and
 * dotenvScanStateChanged signals re-render the export and upload sheets. Each way out copies what
 * the model needs, dismisses the sheet, and only then calls the model.
 */
#include "app/sheets/SheetPresenter.hpp"

#include "app/logic/ExportSelection.hpp"
#include "app/logic/UploadChoices.hpp"
#include "app/model/AppModel.hpp"
#include "app/sheets/ActivityPanelWidget.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/FolderPicker.hpp"
#include "app/sheets/ParentOwned.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Text.hpp"

#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <filesystem>

namespace quorvel {

namespace {

// Settings key that records that the welcome tutorial has been shown or skipped.
constexpr auto seenKey = "hasSeenWelcomeTutorial";

// Hidden at once and deleted once control is back in the event loop: the dialog may be inside its own
// signal. Never close(), which the sheet turns into its cancel or dismiss signal.
template <typename Dialog> void dismiss(QPointer<Dialog>& dialog) {
    if (!dialog)
        return;
    // The member is nulled before hide() so that any code run during the hide finds the sheet
    // already closed and does not dismiss it twice.
    Dialog* closing = dialog;
    dialog = nullptr;
    closing->hide();
    closing->deleteLater();
}

} // namespace

SheetPresenter::SheetPresenter(AppModel& model, QWidget* window, QSettings& settings,
                               std::shared_ptr<FolderPicker> folders, QObject* parent)
    : QObject(parent), model_(model), window_(window), settings_(settings), folders_(std::move(folders)) {
    // Pruning comes first, so the export sheet is never rendered with IDs that the pruning against
    // the selected vault would drop.
    connect(&model_, &AppModel::stateChanged, this, [this] {
        pruneSelectedExportVariables();
        renderExportPicker();
    });
    // The scan state is handled before rendering, so on a completed scan the found files and their
    // full selection are already in place when the upload sheet redraws.
    connect(&model_, &AppModel::dotenvScanStateChanged, this, [this] {
        handleDotenvScanState();
        renderUploadProject();
    });
}

// Any sheet still open is hidden and scheduled for deletion rather than left on the window.
SheetPresenter::~SheetPresenter() {
    dismiss(tutorial_);
    dismiss(create_);
    dismiss(upload_);
    dismiss(export_);
}

WelcomeTutorialDialog* SheetPresenter::tutorial() const {
    return tutorial_;
}

CreateProjectDialog* SheetPresenter::createProjectSheet() const {
    return create_;
}

UploadExistingProjectDialog* SheetPresenter::uploadSheet() const {
    return upload_;
}

ExportVariablesDialog* SheetPresenter::exportSheet() const {
    return export_;
}

bool SheetPresenter::hasSeenWelcomeTutorial() const {
    // A missing key reads as false, so a fresh settings store shows the tutorial.
    return settings_.value(seenKey, false).toBool();
}

void SheetPresenter::setHasSeenWelcomeTutorial() {
    settings_.setValue(seenKey, true);
    // Written out at once, so the flag still holds if the app ends before the settings store would
    // save it by itself.
    settings_.sync();
}

void SheetPresenter::windowAppeared() {
    // Both must hold: a user who already has a vault never sees the tutorial, even on a fresh
    // settings store.
    if (!hasSeenWelcomeTutorial() && model_.state().vaults.empty())
        showTutorial();
}

void SheetPresenter::showTutorial() {
    // At most one tutorial: a second call while it is open does nothing.
    if (tutorial_)
        return;
    tutorial_ = makeOwned<WelcomeTutorialDialog>(window_);
    connect(tutorial_, &WelcomeTutorialDialog::dismissRequested, this, [this] {
        setHasSeenWelcomeTutorial();
        closeTutorial();
    });
    connect(tutorial_, &WelcomeTutorialDialog::scanFoldersRequested, this,
            &SheetPresenter::startFirstRunFolderScan);
    connect(tutorial_, &WelcomeTutorialDialog::uploadProjectRequested, this,
            &SheetPresenter::startFirstRunProjectUpload);
    connect(tutorial_, &WelcomeTutorialDialog::createProjectRequested, this,
            &SheetPresenter::startFirstRunProjectCreate);
    tutorial_->open();
}

void SheetPresenter::closeTutorial() {
    if (!tutorial_)
        return;
    // Returns early when no tutorial is open, so the seen flag is only set here when one was
    // actually shown.
    dismiss(tutorial_);
    // However it goes away, it is not offered again.
    setHasSeenWelcomeTutorial();
}

void SheetPresenter::startFirstRun(void (SheetPresenter::*opener)()) {
    setHasSeenWelcomeTutorial();
    closeTutorial();
    // The opener runs after the tutorial has gone; with `this` as context, the timer call is
    // dropped if the presenter is destroyed first.
    QTimer::singleShot(firstRunDelayMilliseconds, this, opener);
}

void SheetPresenter::startFirstRunFolderScan() {
    startFirstRun(&SheetPresenter::openUploadProjectAndChooseFolder);
}

void SheetPresenter::startFirstRunProjectUpload() {
    startFirstRun(&SheetPresenter::openUploadProject);
}

void SheetPresenter::startFirstRunProjectCreate() {
    startFirstRun(&SheetPresenter::openCreateProject);
}

void SheetPresenter::openUploadProjectAndChooseFolder() {
    // The sheet must exist before the folder request: the picker's callback returns without doing
    // anything when the upload sheet is gone.
    openUploadProject();
    chooseExistingProjectFolder();
}

void SheetPresenter::prepareNewProjectCreator() {
    newProjectName_.clear();
    const auto home = paths::homeDirectory();
    const auto documents = home / "Documents";
    std::error_code error;
    // symlink_status also counts a Documents entry that is a symlink; any error falls back to the
    // home folder. Example: home "/home/ann" with no Documents gives the parent path "/home/ann".
    const bool exists =
        std::filesystem::symlink_status(documents, error).type() != std::filesystem::file_type::not_found &&
        !error;
    newProjectParentPath_ = (exists ? documents : home).string();
}

void SheetPresenter::openCreateProject() {
    prepareNewProjectCreator();
    showCreateProject();
}

void SheetPresenter::showCreateProject() {
    // A sheet already open is kept as it is, with no new connections.
    if (create_)
        return;
    create_ = makeOwned<CreateProjectDialog>(window_);
    connect(create_, &CreateProjectDialog::projectNameEdited, this, [this](const std::string& name) {
        newProjectName_ = name;
        renderCreateProject();
    });
    connect(create_, &CreateProjectDialog::parentPathEdited, this, [this](const std::string& path) {
        newProjectParentPath_ = path;
        renderCreateProject();
    });
    connect(create_, &CreateProjectDialog::cancelRequested, this, &SheetPresenter::closeCreateProject);
    connect(create_, &CreateProjectDialog::createRequested, this, &SheetPresenter::createProject);
    connect(create_, &CreateProjectDialog::chooseFolderRequested, this,
            &SheetPresenter::chooseNewProjectParentFolder);
    // Rendered before open(), so the sheet first appears with the prepared name and parent path.
    renderCreateProject();
    create_->open();
}

void SheetPresenter::closeCreateProject() {
    dismiss(create_);
}

void SheetPresenter::renderCreateProject() {
    if (create_)
        create_->setInputs({newProjectName_, newProjectParentPath_});
}

void SheetPresenter::chooseNewProjectParentFolder() {
    QPointer<CreateProjectDialog> sheet = create_;
    // The sheet is held by QPointer: if it closes while the picker is up, the callback sees null
    // and leaves the path alone; a cancelled picker gives no folder and also changes nothing.
    folders_->chooseFolder(sheet, {paths::expandTilde(newProjectParentPath_), {}, {}},
                           [this, sheet](std::optional<std::string> folder) {
                               if (!folder || !sheet)
                                   return;
                               newProjectParentPath_ = *folder;
                               renderCreateProject();
                           });
}

void SheetPresenter::createProject() {
    // Values are copied before the sheet is dismissed, and the model is called last, so a failure
    // alert shows after the sheet has gone.
    const std::string name = newProjectName_;
    const std::string parent = newProjectParentPath_;
    closeCreateProject();
    model_.createNewProject(name, parent);
}

void SheetPresenter::prepareExistingProjectUpload() {
    // Each opening starts from an idle scan, a blank name, "~/Code" as the folder and no found
    // files or selection.
    model_.resetDotenvScan();
    existingProjectName_.clear();
    existingProjectPath_ = (paths::homeDirectory() / "Code").string();
    detectedUploadFiles_.clear();
    selectedUploadVariableIDs_.clear();
}

void SheetPresenter::openUploadProject() {
    prepareExistingProjectUpload();
    showUploadProject();
}

void SheetPresenter::showUploadProject() {
    if (upload_)
        return;
    upload_ = makeOwned<UploadExistingProjectDialog>(window_);
    connect(upload_, &UploadExistingProjectDialog::projectNameEdited, this, [this](const std::string& name) {
        existingProjectName_ = name;
        renderUploadProject();
    });
    connect(upload_, &UploadExistingProjectDialog::projectPathEdited, this, [this](const std::string& path) {
        existingProjectPath_ = path;
        renderUploadProject();
    });
    connect(upload_, &UploadExistingProjectDialog::selectionEdited, this,
            [this](const std::set<std::string>& selection) {
                selectedUploadVariableIDs_ = selection;
                renderUploadProject();
            });
    connect(upload_, &UploadExistingProjectDialog::cancelRequested, this, &SheetPresenter::cancelUpload);
    connect(upload_, &UploadExistingProjectDialog::uploadRequested, this,
            &SheetPresenter::uploadExistingProject);
    connect(upload_, &UploadExistingProjectDialog::chooseFolderRequested, this,
            &SheetPresenter::chooseExistingProjectFolder);
    connect(upload_, &UploadExistingProjectDialog::scanRequested, this,
            &SheetPresenter::refreshExistingProjectDetection);
    connect(upload_, &UploadExistingProjectDialog::cancelScanRequested, &model_, &AppModel::cancelDotenvScan);
    renderUploadProject();
    upload_->open();
}

void SheetPresenter::closeUploadProject() {
    dismiss(upload_);
    // The found files hold values; nothing needs them once the sheet is gone.
    detectedUploadFiles_.clear();
}

void SheetPresenter::renderUploadProject() {
    if (upload_)
        upload_->setInputs({existingProjectName_, existingProjectPath_, makeChoices(detectedUploadFiles_),
                            selectedUploadVariableIDs_, model_.dotenvScanState()});
}

void SheetPresenter::chooseExistingProjectFolder() {
    QPointer<UploadExistingProjectDialog> sheet = upload_;
    const FolderRequest request{paths::expandTilde(existingProjectPath_),
                                tr("Approve a folder for Quorvel to scan for .env files."),
                                tr("Approve Folder")};
    // With no upload sheet open, the folder picker is parented to the window instead.
    folders_->chooseFolder(sheet ? static_cast<QWidget*>(sheet) : window_, request,
                           [this, sheet](std::optional<std::string> folder) {
                               // Approving the folder is what allows the scan; nothing without it.
                               if (!folder || !sheet)
                                   return;
                               existingProjectPath_ = *folder;
                               // The folder's display name fills the name only when the name is
                               // blank after trimming, so a typed name is never overwritten.
                               if (text::trimWhitespaceAndNewlines(existingProjectName_).empty())
                                   existingProjectName_ = projectDisplayName(*folder);
                               // A chosen folder starts a scan straight away.
                               refreshExistingProjectDetection();
                           });
}

void SheetPresenter::refreshExistingProjectDetection() {
    // Old results are cleared and shown cleared before the new scan starts, so files from the
    // previous folder are never shown while another folder is scanned.
    detectedUploadFiles_.clear();
    selectedUploadVariableIDs_.clear();
    renderUploadProject();
    model_.startApprovedDotenvScan(existingProjectPath_);
}

void SheetPresenter::handleDotenvScanState() {
    if (!upload_)
        return;
    // Only a completed scan changes the lists: it replaces the found files and ticks every choice;
    // other states leave them as they are.
    if (const auto* completed = std::get_if<scanstate::Completed>(&model_.dotenvScanState())) {
        detectedUploadFiles_ = completed->files;
        selectedUploadVariableIDs_ = selectAll(makeChoices(detectedUploadFiles_));
    }
}

void SheetPresenter::cancelUpload() {
    // A running scan is cancelled; any other state is reset to idle before the sheet closes.
    if (std::holds_alternative<scanstate::Scanning>(model_.dotenvScanState()))
        model_.cancelDotenvScan();
    else
        model_.resetDotenvScan();
    closeUploadProject();
}

void SheetPresenter::uploadExistingProject() {
    // The files are picked before closing: closeUploadProject clears detectedUploadFiles_.
    auto files = selectedDetectedFiles(detectedUploadFiles_, selectedUploadVariableIDs_);
    const std::string name = existingProjectName_;
    const std::string path = existingProjectPath_;
    closeUploadProject();
    model_.uploadDetectedDotenvFiles(name, path, std::move(files));
}

void SheetPresenter::openExportPicker() {
    const EnvVault* vault = model_.selectedVault();
    // No selected vault means no export sheet.
    if (!vault)
        return;
    const auto projection = exportProjection(*vault);
    // The picker opens with every variable of the vault ticked.
    selectedExportVariableIDs_ = exportSelectAll(&projection);
    showExportPicker();
}

void SheetPresenter::showExportPicker() {
    if (export_)
        return;
    export_ = makeOwned<ExportVariablesDialog>(window_);
    connect(export_, &ExportVariablesDialog::selectionEdited, this, [this](const std::set<Uuid>& selection) {
        selectedExportVariableIDs_ = selection;
        renderExportPicker();
    });
    connect(export_, &ExportVariablesDialog::cancelRequested, this, &SheetPresenter::closeExportPicker);
    connect(export_, &ExportVariablesDialog::exportRequested, this, &SheetPresenter::exportSelectedVariables);
    renderExportPicker();
    export_->open();
}

void SheetPresenter::closeExportPicker() {
    dismiss(export_);
}

void SheetPresenter::renderExportPicker() {
    if (!export_)
        return;
    const EnvVault* vault = model_.selectedVault();
    // Without a selected vault, the sheet gets no projection at all.
    export_->setInputs(
        {vault ? std::optional(exportProjection(*vault)) : std::nullopt, selectedExportVariableIDs_});
}

void SheetPresenter::pruneSelectedExportVariables() {
    selectedExportVariableIDs_ = prunedExportSelection(model_.selectedVault(), selectedExportVariableIDs_);
}

void SheetPresenter::exportSelectedVariables() {
    // Keys are taken before the sheet is dismissed; the model is called after.
    const auto keys = selectedExportKeys(model_.selectedVault(), selectedExportVariableIDs_);
    closeExportPicker();
    // Never an empty key list: to the model that means every variable of the vault.
    if (!keys.empty())
        model_.exportDotenv(keys);
}

ActivityPanelWidget* SheetPresenter::makeActivityPanel(QWidget* parent) {
    auto* panel = makeOwned<ActivityPanelWidget>(parent);
    const auto update = [this, panel] {
        panel->setInputs({model_.activeApprovals(), model_.state().auditEvents});
    };
    // Both connections use the panel as context, so they end when the panel is deleted; the
    // refresh button goes straight to the model.
    connect(&model_, &AppModel::activeApprovalsChanged, panel, update);
    connect(&model_, &AppModel::stateChanged, panel, update);
    connect(panel, &ActivityPanelWidget::refreshRequested, &model_, &AppModel::refreshApprovals);
    // Filled once now, so the panel does not wait for the first model signal.
    update();
    return panel;
}

} // namespace quorvel
