/*
 * Drives the window's four sheets (the welcome tutorial, project creation, upload of an existing
 * project and variable export) from the flags and fields of SheetsState. Open methods and model
 * signals change that state. The sync functions then create a sheet on its first shown pass, wire
 * its edits back into the state, push the state's inputs into it, and dismiss it once its flag is
 * cleared. Actions copy what they need from the state before closing their sheet, then hand it to
 * the model. The tutorial flag is read from the settings at construction and written whenever it
 * changes.
 */
#include "app/window/SheetPresenter.hpp"

#include "app/logic/ExportSelection.hpp"
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/FileDialogs.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/Delays.hpp"
#include "app/window/WindowContext.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Text.hpp"

#include <QSettings>
#include <filesystem>
#include <set>
#include <system_error>

namespace quorvel {

namespace {

// The only settings key used here; it holds a bool and reads as false when absent.
constexpr const char* hasSeenWelcomeTutorialKey = "hasSeenWelcomeTutorial";

std::string pathText(const std::filesystem::path& path) {
    return path.string();
}

// Returned by reference when no scan result is shown, so detectedUploadFiles() always refers to a
// list that outlives the call.
const std::vector<DetectedDotenvFile> noFiles;

} // namespace

SheetPresenter::SheetPresenter(WindowContext& context, SheetsState& state, Delays& delays, QWidget* window)
    : QObject(window), context_(context), model_(context.model()), state_(state), delays_(delays),
      window_(*window) {
    // Read once; later changes go through setHasSeenWelcomeTutorial, which keeps this flag and the
    // settings in step.
    state_.hasSeenWelcomeTutorial = context_.settings().value(hasSeenWelcomeTutorialKey, false).toBool();
    connectModel();
}

void SheetPresenter::setHasSeenWelcomeTutorial(bool seen) {
    // Every way out of the tutorial says so; the settings file is written once.
    if (state_.hasSeenWelcomeTutorial == seen)
        return;
    state_.hasSeenWelcomeTutorial = seen;
    context_.settings().setValue(hasSeenWelcomeTutorialKey, seen);
    // sync() writes the change to permanent storage at once instead of leaving it for QSettings to
    // flush later.
    context_.settings().sync();
}

void SheetPresenter::connectModel() {
    // Each model change drops export selections whose variables are gone, so a stale id never
    // reaches the export.
    connect(&model_, &AppModel::stateChanged, this, [this] { pruneSelectedExportVariables(); });
    // Switching vaults clears the export selection outright; ids from one vault never carry over
    // to another.
    connect(&model_, &AppModel::selectedVaultIDChanged, this,
            [this] { state_.selectedExportVariableIDs.clear(); });
    connect(&model_, &AppModel::dotenvScanStateChanged, this,
            [this] { handleDotenvScanState(model_.dotenvScanState()); });
    // The importer is a file dialog, not a sheet, so it opens here on the model's flag rather than
    // in sync().
    connect(&model_, &AppModel::presentImporterChanged, this, [this] {
        presentImporterIfRequested();
        context_.requestRender();
    });
}

void SheetPresenter::presentImporterIfRequested() {
    // importerOpen_ stops a second file dialog while the first is up, since the model's flag stays
    // true until that dialog answers.
    if (!model_.presentImporter() || importerOpen_)
        return;
    importerOpen_ = true;
    context_.fileDialogs().chooseDotenvFile(&window_, [this](std::optional<std::filesystem::path> file) {
        // Both flags clear before the import starts, chosen file or not; a cancelled dialog
        // imports nothing.
        importerOpen_ = false;
        model_.setPresentImporter(false);
        if (file)
            model_.importDotenv(*file);
    });
}

void SheetPresenter::pruneSelectedExportVariables() {
    // Rebuilds the set by walking the selected vault: selected {a, b, c} with vault variables {a,
    // c, d} keeps {a, c}. With no selected vault the set empties.
    std::set<Uuid>& selected = state_.selectedExportVariableIDs;
    std::set<Uuid> kept;
    if (const EnvVault* vault = model_.selectedVault())
        for (const EnvVariable& variable : vault->variables)
            if (selected.count(variable.id) != 0)
                kept.insert(variable.id);
    selected = std::move(kept);
}

void SheetPresenter::handleDotenvScanState(const DotenvScanState& scanState) {
    SheetsState& state = state_;
    // A scan result matters only while the upload sheet is shown; one that completes after it
    // closed is ignored.
    if (!state.showExistingProjectUpload)
        return;
    const auto* completed = std::get_if<scanstate::Completed>(&scanState);
    if (completed == nullptr)
        return;
    state.showsDetectedUploadFiles = true;
    // A fresh completed scan ticks every found variable, replacing any earlier selection.
    state.selectedUploadVariableIDs = selectAll(makeChoices(completed->files));
    context_.requestRender();
}

const std::vector<DetectedDotenvFile>& SheetPresenter::detectedUploadFiles() const {
    const auto* completed = std::get_if<scanstate::Completed>(&model_.dotenvScanState());
    // Files show only when the model holds a completed scan and this presenter has taken that
    // result in; between a refresh and the next completion the sheet therefore shows none.
    return completed && state_.showsDetectedUploadFiles ? completed->files : noFiles;
}

void SheetPresenter::prepareExportPicker() {
    const EnvVault* vault = model_.selectedVault();
    if (vault == nullptr)
        return;
    SheetsState& state = state_;
    // The picker opens with every variable of the selected vault ticked; with no selected vault it
    // does not open at all.
    state.selectedExportVariableIDs.clear();
    for (const EnvVariable& variable : vault->variables)
        state.selectedExportVariableIDs.insert(variable.id);
    state.showExportPicker = true;
    context_.requestRender();
}

void SheetPresenter::prepareNewProjectCreator() {
    SheetsState& state = state_;
    state.newProjectName.clear();
    const std::filesystem::path home = paths::homeDirectory();
    const std::filesystem::path documents = home / "Documents";
    std::error_code error;
    // Defaults to the Documents folder under home when it exists, else home itself; a failed check
    // counts as absent, since exists() with an error_code returns false then.
    state.newProjectParentPath =
        std::filesystem::exists(documents, error) ? documents.string() : home.string();
}

void SheetPresenter::prepareExistingProjectUpload() {
    model_.resetDotenvScan();
    SheetsState& state = state_;
    state.existingProjectName.clear();
    // The default folder is Code under home, whether or not it exists; any earlier scan in the
    // model is reset first.
    state.existingProjectPath = (paths::homeDirectory() / "Code").string();
    state.showsDetectedUploadFiles = false;
    state.selectedUploadVariableIDs.clear();
}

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

// Each sync looks only at its own flag and fields, opening, refilling or dismissing its one sheet.
void SheetPresenter::sync() {
    syncTutorial();
    syncCreateProject();
    syncUploadProject();
    syncExportPicker();
}

void SheetPresenter::syncTutorial() {
    if (!state_.showTutorial) {
        closeTutorial();
        return;
    }
    // Already open; the tutorial takes no inputs, so there is nothing to refresh.
    if (tutorial_)
        return;
    tutorial_ = makeOwned<WelcomeTutorialDialog>(static_cast<QWidget*>(&window_));
    // Marks the tutorial seen and clears its flag before closing, so a later sync does not reopen
    // it.
    connect(tutorial_, &WelcomeTutorialDialog::dismissRequested, this, [this] {
        setHasSeenWelcomeTutorial(true);
        state_.showTutorial = false;
        closeTutorial();
    });
    connect(tutorial_, &WelcomeTutorialDialog::scanFoldersRequested, this,
            &SheetPresenter::startFirstRunFolderScan);
    connect(tutorial_, &WelcomeTutorialDialog::uploadProjectRequested, this,
            &SheetPresenter::startFirstRunProjectUpload);
    connect(tutorial_, &WelcomeTutorialDialog::createProjectRequested, this,
            &SheetPresenter::startFirstRunProjectCreate);
    // open() shows the dialog window-modal and returns at once, unlike exec().
    tutorial_->open();
}

void SheetPresenter::closeTutorial() {
    if (!tutorial_)
        return;
    dismiss(tutorial_);
    // However it goes away, it is not offered again.
    setHasSeenWelcomeTutorial(true);
}

// The shared path of the tutorial's three buttons: mark it seen, close it, then run the chosen
// opener after firstRunDelayMilliseconds through the window's delays, with this presenter as the
// context.
void SheetPresenter::startFirstRun(void (SheetPresenter::*opener)()) {
    setHasSeenWelcomeTutorial(true);
    state_.showTutorial = false;
    closeTutorial();
    delays_.after(std::chrono::milliseconds(firstRunDelayMilliseconds), *this,
                  [this, opener] { (this->*opener)(); });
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

void SheetPresenter::openCreateProject() {
    prepareNewProjectCreator();
    state_.showNewProjectCreator = true;
    // Syncs at once so the sheet exists when this returns, rather than after the queued render.
    sync();
    context_.requestRender();
}

void SheetPresenter::openUploadProject() {
    prepareExistingProjectUpload();
    state_.showExistingProjectUpload = true;
    sync();
    context_.requestRender();
}

void SheetPresenter::openUploadProjectAndChooseFolder() {
    openUploadProject();
    // The upload sheet already exists here, because openUploadProject synced at once, so the
    // folder dialog opens on the sheet rather than on the window.
    chooseExistingProjectFolder();
}

void SheetPresenter::syncCreateProject() {
    SheetsState& state = state_;
    if (!state.showNewProjectCreator) {
        dismiss(create_);
        return;
    }
    if (!create_) {
        create_ = makeOwned<CreateProjectDialog>(static_cast<QWidget*>(&window_));
        // Every edit writes into the state and resyncs, so the sheet's inputs always come back
        // from SheetsState.
        connect(create_, &CreateProjectDialog::projectNameEdited, this, [this](const std::string& name) {
            state_.newProjectName = name;
            syncCreateProject();
        });
        connect(create_, &CreateProjectDialog::parentPathEdited, this, [this](const std::string& path) {
            state_.newProjectParentPath = path;
            syncCreateProject();
        });
        connect(create_, &CreateProjectDialog::cancelRequested, this, &SheetPresenter::closeCreateProject);
        connect(create_, &CreateProjectDialog::createRequested, this, &SheetPresenter::createProject);
        connect(create_, &CreateProjectDialog::chooseFolderRequested, this,
                &SheetPresenter::chooseNewProjectParentFolder);
        // Filled before open() so the sheet appears with its inputs; the setInputs below then runs
        // on every pass, this one included.
        create_->setInputs({state.newProjectName, state.newProjectParentPath});
        create_->open();
    }
    create_->setInputs({state.newProjectName, state.newProjectParentPath});
}

void SheetPresenter::closeCreateProject() {
    state_.showNewProjectCreator = false;
    dismiss(create_);
}

void SheetPresenter::chooseNewProjectParentFolder() {
    // A guarded pointer: if the sheet closes while the folder dialog is up, the answer is dropped.
    QPointer<CreateProjectDialog> sheet = create_;
    context_.fileDialogs().chooseFolder(sheet, {paths::expandTilde(state_.newProjectParentPath), {}, {}},
                                        [this, sheet](std::optional<std::filesystem::path> folder) {
                                            if (!folder || !sheet)
                                                return;
                                            state_.newProjectParentPath = pathText(*folder);
                                            syncCreateProject();
                                        });
}

void SheetPresenter::createProject() {
    // Copies the inputs, closes the sheet, then asks the model to create the project with those
    // copies.
    const std::string name = state_.newProjectName;
    const std::string parent = state_.newProjectParentPath;
    closeCreateProject();
    model_.createNewProject(name, parent);
}

void SheetPresenter::syncUploadProject() {
    SheetsState& state = state_;
    if (!state.showExistingProjectUpload) {
        // closeUploadProject runs only when a sheet exists, since it also resets a completed scan
        // in the model.
        if (upload_)
            closeUploadProject();
        return;
    }
    const bool opening = !upload_;
    if (opening) {
        upload_ = makeOwned<UploadExistingProjectDialog>(static_cast<QWidget*>(&window_));
        connect(upload_, &UploadExistingProjectDialog::projectNameEdited, this,
                [this](const std::string& name) {
                    state_.existingProjectName = name;
                    syncUploadProject();
                });
        connect(upload_, &UploadExistingProjectDialog::projectPathEdited, this,
                [this](const std::string& path) {
                    state_.existingProjectPath = path;
                    syncUploadProject();
                });
        connect(upload_, &UploadExistingProjectDialog::selectionEdited, this,
                [this](const std::set<std::string>& selection) {
                    state_.selectedUploadVariableIDs = selection;
                    syncUploadProject();
                });
        connect(upload_, &UploadExistingProjectDialog::cancelRequested, this, &SheetPresenter::cancelUpload);
        connect(upload_, &UploadExistingProjectDialog::uploadRequested, this,
                &SheetPresenter::uploadExistingProject);
        connect(upload_, &UploadExistingProjectDialog::chooseFolderRequested, this,
                &SheetPresenter::chooseExistingProjectFolder);
        connect(upload_, &UploadExistingProjectDialog::scanRequested, this,
                &SheetPresenter::refreshExistingProjectDetection);
        connect(upload_, &UploadExistingProjectDialog::cancelScanRequested, &model_,
                &AppModel::cancelDotenvScan);
    }
    // The scan's state, its found files with their values included, is the model's: the sheet reads it
    // there, and nothing copies it.
    const DotenvScanState& scanState = model_.dotenvScanState();
    upload_->setInputs({state.existingProjectName, state.existingProjectPath,
                        makeChoices(detectedUploadFiles(), state.existingProjectName),
                        state.selectedUploadVariableIDs, &scanState});
    if (opening)
        upload_->open();
}

void SheetPresenter::closeUploadProject() {
    SheetsState& state = state_;
    state.showExistingProjectUpload = false;
    dismiss(upload_);
    // The found files hold values; nothing needs them once the sheet is gone. A running scan is the
    // caller's to cancel or reset.
    if (std::holds_alternative<scanstate::Completed>(model_.dotenvScanState()))
        model_.resetDotenvScan();
}

void SheetPresenter::chooseExistingProjectFolder() {
    QPointer<UploadExistingProjectDialog> sheet = upload_;
    const FileDialogs::FolderRequest request{paths::expandTilde(state_.existingProjectPath),
                                             tr("Approve a folder for Quorvel to scan for .env files."),
                                             tr("Approve Folder")};
    // The parent is the sheet while it is open, else the window; the message and button text ask
    // the user to approve the folder.
    context_.fileDialogs().chooseFolder(
        sheet ? static_cast<QWidget*>(sheet) : static_cast<QWidget*>(&window_), request,
        [this, sheet](std::optional<std::filesystem::path> folder) {
            // Approving the folder is what allows the scan; nothing without it.
            if (!folder || !sheet)
                return;
            SheetsState& state = state_;
            state.existingProjectPath = pathText(*folder);
            // A blank name is filled from the chosen folder; a typed one is kept.
            if (text::isBlank(state.existingProjectName))
                state.existingProjectName = projectDisplayName(state.existingProjectPath);
            refreshExistingProjectDetection();
        });
}

void SheetPresenter::refreshExistingProjectDetection() {
    SheetsState& state = state_;
    // Hides the old result and clears the ticks before the new scan starts, so nothing from the
    // previous folder stays selectable.
    state.showsDetectedUploadFiles = false;
    state.selectedUploadVariableIDs.clear();
    model_.startApprovedDotenvScan(state.existingProjectPath);
    syncUploadProject();
}

void SheetPresenter::cancelUpload() {
    // A running scan is cancelled; any other scan state is reset before the sheet closes.
    if (std::holds_alternative<scanstate::Scanning>(model_.dotenvScanState()))
        model_.cancelDotenvScan();
    else
        model_.resetDotenvScan();
    closeUploadProject();
}

void SheetPresenter::uploadExistingProject() {
    const SheetsState& state = state_;
    // Only the ticked variables go on, to the upload's job; closing the sheet drops the rest.
    auto files = selectedDetectedFiles(detectedUploadFiles(), state.selectedUploadVariableIDs);
    const std::string name = state.existingProjectName;
    const std::string path = state.existingProjectPath;
    // Closing comes after the reads above: it resets a completed scan, after which
    // detectedUploadFiles() would return an empty list.
    closeUploadProject();
    model_.uploadDetectedDotenvFiles(name, path, std::move(files));
}

void SheetPresenter::syncExportPicker() {
    SheetsState& state = state_;
    if (!state.showExportPicker) {
        dismiss(export_);
        return;
    }
    const bool opening = !export_;
    if (opening) {
        export_ = makeOwned<ExportVariablesDialog>(static_cast<QWidget*>(&window_));
        connect(export_, &ExportVariablesDialog::selectionEdited, this,
                [this](const std::set<Uuid>& selection) {
                    state_.selectedExportVariableIDs = selection;
                    syncExportPicker();
                });
        connect(export_, &ExportVariablesDialog::cancelRequested, this, &SheetPresenter::closeExportPicker);
        connect(export_, &ExportVariablesDialog::exportRequested, this,
                &SheetPresenter::exportSelectedVariables);
    }
    // With no selected vault the sheet gets no projection but keeps the current selection set.
    const EnvVault* vault = model_.selectedVault();
    export_->setInputs(
        {vault ? std::optional(exportProjection(*vault)) : std::nullopt, state.selectedExportVariableIDs});
    if (opening)
        export_->open();
}

void SheetPresenter::closeExportPicker() {
    state_.showExportPicker = false;
    dismiss(export_);
}

void SheetPresenter::exportSelectedVariables() {
    // The keys come from the vault selected now and the ticked ids, read before the picker closes.
    const auto keys = selectedExportKeys(model_.selectedVault(), state_.selectedExportVariableIDs);
    closeExportPicker();
    // Never an empty key list: to the model that means every variable of the vault.
    if (!keys.empty())
        model_.exportDotenv(keys);
}

} // namespace quorvel
