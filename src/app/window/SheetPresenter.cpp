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
#include "app/window/MainWindow.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Text.hpp"

#include <filesystem>
#include <set>
#include <system_error>

namespace quorvel {

namespace {

// Hidden at once and deleted once control is back in the event loop: the dialog may be inside its own
// signal. Never close(), which the sheet turns into its cancel or dismiss signal.
template <typename Dialog> void dismiss(QPointer<Dialog>& dialog) {
    if (!dialog)
        return;
    Dialog* closing = dialog;
    dialog = nullptr;
    closing->hide();
    closing->deleteLater();
}

std::string pathText(const std::filesystem::path& path) {
    return path.string();
}

} // namespace

SheetPresenter::SheetPresenter(MainWindow& window)
    : QObject(&window), window_(window), model_(window.model()) {
    window_.addRenderHook([this] { sync(); });
    connectModel();
}

void SheetPresenter::connectModel() {
    connect(&model_, &AppModel::stateChanged, this, [this] { pruneSelectedExportVariables(); });
    connect(&model_, &AppModel::selectedVaultIDChanged, this,
            [this] { window_.windowState().sheets.selectedExportVariableIDs.clear(); });
    connect(&model_, &AppModel::dotenvScanStateChanged, this,
            [this] { handleDotenvScanState(model_.dotenvScanState()); });
}

void SheetPresenter::pruneSelectedExportVariables() {
    std::set<Uuid>& selected = window_.windowState().sheets.selectedExportVariableIDs;
    std::set<Uuid> kept;
    if (const EnvVault* vault = model_.selectedVault())
        for (const EnvVariable& variable : vault->variables)
            if (selected.count(variable.id) != 0)
                kept.insert(variable.id);
    selected = std::move(kept);
}

void SheetPresenter::handleDotenvScanState(const DotenvScanState& scanState) {
    WindowState& state = window_.windowState();
    if (!state.sheets.showExistingProjectUpload)
        return;
    const auto* completed = std::get_if<scanstate::Completed>(&scanState);
    if (completed == nullptr)
        return;
    state.sheets.detectedUploadFiles = completed->files;
    state.sheets.selectedUploadVariableIDs = selectAll(makeChoices(completed->files));
    window_.scheduleRender();
}

void SheetPresenter::prepareExportPicker() {
    const EnvVault* vault = model_.selectedVault();
    if (vault == nullptr)
        return;
    WindowState& state = window_.windowState();
    state.sheets.selectedExportVariableIDs.clear();
    for (const EnvVariable& variable : vault->variables)
        state.sheets.selectedExportVariableIDs.insert(variable.id);
    state.sheets.showExportPicker = true;
    window_.scheduleRender();
}

void SheetPresenter::prepareNewProjectCreator() {
    WindowState& state = window_.windowState();
    state.sheets.newProjectName.clear();
    const std::filesystem::path home = paths::homeDirectory();
    const std::filesystem::path documents = home / "Documents";
    std::error_code error;
    state.sheets.newProjectParentPath =
        std::filesystem::exists(documents, error) ? documents.string() : home.string();
}

void SheetPresenter::prepareExistingProjectUpload() {
    model_.resetDotenvScan();
    WindowState& state = window_.windowState();
    state.sheets.existingProjectName.clear();
    state.sheets.existingProjectPath = (paths::homeDirectory() / "Code").string();
    state.sheets.detectedUploadFiles.clear();
    state.sheets.selectedUploadVariableIDs.clear();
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

void SheetPresenter::sync() {
    syncTutorial();
    syncCreateProject();
    syncUploadProject();
    syncExportPicker();
}

void SheetPresenter::syncTutorial() {
    if (!window_.windowState().sheets.showTutorial) {
        closeTutorial();
        return;
    }
    if (tutorial_)
        return;
    tutorial_ = makeOwned<WelcomeTutorialDialog>(static_cast<QWidget*>(&window_));
    connect(tutorial_, &WelcomeTutorialDialog::dismissRequested, this, [this] {
        window_.setHasSeenWelcomeTutorial(true);
        window_.windowState().sheets.showTutorial = false;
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
    dismiss(tutorial_);
    // However it goes away, it is not offered again.
    window_.setHasSeenWelcomeTutorial(true);
}

void SheetPresenter::startFirstRun(void (SheetPresenter::*opener)()) {
    window_.setHasSeenWelcomeTutorial(true);
    window_.windowState().sheets.showTutorial = false;
    closeTutorial();
    window_.delays().after(std::chrono::milliseconds(firstRunDelayMilliseconds), *this,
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
    window_.windowState().sheets.showNewProjectCreator = true;
    window_.renderNow();
}

void SheetPresenter::openUploadProject() {
    prepareExistingProjectUpload();
    window_.windowState().sheets.showExistingProjectUpload = true;
    window_.renderNow();
}

void SheetPresenter::openUploadProjectAndChooseFolder() {
    openUploadProject();
    chooseExistingProjectFolder();
}

void SheetPresenter::syncCreateProject() {
    WindowState& state = window_.windowState();
    if (!state.sheets.showNewProjectCreator) {
        dismiss(create_);
        return;
    }
    if (!create_) {
        create_ = makeOwned<CreateProjectDialog>(static_cast<QWidget*>(&window_));
        connect(create_, &CreateProjectDialog::projectNameEdited, this, [this](const std::string& name) {
            window_.windowState().sheets.newProjectName = name;
            syncCreateProject();
        });
        connect(create_, &CreateProjectDialog::parentPathEdited, this, [this](const std::string& path) {
            window_.windowState().sheets.newProjectParentPath = path;
            syncCreateProject();
        });
        connect(create_, &CreateProjectDialog::cancelRequested, this, &SheetPresenter::closeCreateProject);
        connect(create_, &CreateProjectDialog::createRequested, this, &SheetPresenter::createProject);
        connect(create_, &CreateProjectDialog::chooseFolderRequested, this,
                &SheetPresenter::chooseNewProjectParentFolder);
        create_->setInputs({state.sheets.newProjectName, state.sheets.newProjectParentPath});
        create_->open();
    }
    create_->setInputs({state.sheets.newProjectName, state.sheets.newProjectParentPath});
}

void SheetPresenter::closeCreateProject() {
    window_.windowState().sheets.showNewProjectCreator = false;
    dismiss(create_);
}

void SheetPresenter::chooseNewProjectParentFolder() {
    QPointer<CreateProjectDialog> sheet = create_;
    window_.fileDialogs().chooseFolder(
        sheet, {paths::expandTilde(window_.windowState().sheets.newProjectParentPath), {}, {}},
        [this, sheet](std::optional<std::filesystem::path> folder) {
            if (!folder || !sheet)
                return;
            window_.windowState().sheets.newProjectParentPath = pathText(*folder);
            syncCreateProject();
        });
}

void SheetPresenter::createProject() {
    const std::string name = window_.windowState().sheets.newProjectName;
    const std::string parent = window_.windowState().sheets.newProjectParentPath;
    closeCreateProject();
    model_.createNewProject(name, parent);
}

void SheetPresenter::syncUploadProject() {
    WindowState& state = window_.windowState();
    if (!state.sheets.showExistingProjectUpload) {
        if (upload_)
            closeUploadProject();
        return;
    }
    const bool opening = !upload_;
    if (opening) {
        upload_ = makeOwned<UploadExistingProjectDialog>(static_cast<QWidget*>(&window_));
        connect(upload_, &UploadExistingProjectDialog::projectNameEdited, this,
                [this](const std::string& name) {
                    window_.windowState().sheets.existingProjectName = name;
                    syncUploadProject();
                });
        connect(upload_, &UploadExistingProjectDialog::projectPathEdited, this,
                [this](const std::string& path) {
                    window_.windowState().sheets.existingProjectPath = path;
                    syncUploadProject();
                });
        connect(upload_, &UploadExistingProjectDialog::selectionEdited, this,
                [this](const std::set<std::string>& selection) {
                    window_.windowState().sheets.selectedUploadVariableIDs = selection;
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
    upload_->setInputs({state.sheets.existingProjectName, state.sheets.existingProjectPath,
                        makeChoices(state.sheets.detectedUploadFiles), state.sheets.selectedUploadVariableIDs,
                        model_.dotenvScanState()});
    if (opening)
        upload_->open();
}

void SheetPresenter::closeUploadProject() {
    WindowState& state = window_.windowState();
    state.sheets.showExistingProjectUpload = false;
    dismiss(upload_);
    // The found files hold values; nothing needs them once the sheet is gone.
    state.sheets.detectedUploadFiles.clear();
}

void SheetPresenter::chooseExistingProjectFolder() {
    QPointer<UploadExistingProjectDialog> sheet = upload_;
    const FileDialogs::FolderRequest request{
        paths::expandTilde(window_.windowState().sheets.existingProjectPath),
        tr("Approve a folder for Quorvel to scan for .env files."), tr("Approve Folder")};
    window_.fileDialogs().chooseFolder(
        sheet ? static_cast<QWidget*>(sheet) : static_cast<QWidget*>(&window_), request,
        [this, sheet](std::optional<std::filesystem::path> folder) {
            // Approving the folder is what allows the scan; nothing without it.
            if (!folder || !sheet)
                return;
            WindowState& state = window_.windowState();
            state.sheets.existingProjectPath = pathText(*folder);
            if (text::trimWhitespaceAndNewlines(state.sheets.existingProjectName).empty())
                state.sheets.existingProjectName = projectDisplayName(state.sheets.existingProjectPath);
            refreshExistingProjectDetection();
        });
}

void SheetPresenter::refreshExistingProjectDetection() {
    WindowState& state = window_.windowState();
    state.sheets.detectedUploadFiles.clear();
    state.sheets.selectedUploadVariableIDs.clear();
    model_.startApprovedDotenvScan(state.sheets.existingProjectPath);
    syncUploadProject();
}

void SheetPresenter::cancelUpload() {
    if (std::holds_alternative<scanstate::Scanning>(model_.dotenvScanState()))
        model_.cancelDotenvScan();
    else
        model_.resetDotenvScan();
    closeUploadProject();
}

void SheetPresenter::uploadExistingProject() {
    const WindowState& state = window_.windowState();
    auto files =
        selectedDetectedFiles(state.sheets.detectedUploadFiles, state.sheets.selectedUploadVariableIDs);
    const std::string name = state.sheets.existingProjectName;
    const std::string path = state.sheets.existingProjectPath;
    closeUploadProject();
    model_.uploadDetectedDotenvFiles(name, path, std::move(files));
}

void SheetPresenter::syncExportPicker() {
    WindowState& state = window_.windowState();
    if (!state.sheets.showExportPicker) {
        dismiss(export_);
        return;
    }
    const bool opening = !export_;
    if (opening) {
        export_ = makeOwned<ExportVariablesDialog>(static_cast<QWidget*>(&window_));
        connect(export_, &ExportVariablesDialog::selectionEdited, this,
                [this](const std::set<Uuid>& selection) {
                    window_.windowState().sheets.selectedExportVariableIDs = selection;
                    syncExportPicker();
                });
        connect(export_, &ExportVariablesDialog::cancelRequested, this, &SheetPresenter::closeExportPicker);
        connect(export_, &ExportVariablesDialog::exportRequested, this,
                &SheetPresenter::exportSelectedVariables);
    }
    const EnvVault* vault = model_.selectedVault();
    export_->setInputs({vault ? std::optional(exportProjection(*vault)) : std::nullopt,
                        state.sheets.selectedExportVariableIDs});
    if (opening)
        export_->open();
}

void SheetPresenter::closeExportPicker() {
    window_.windowState().sheets.showExportPicker = false;
    dismiss(export_);
}

void SheetPresenter::exportSelectedVariables() {
    const auto keys =
        selectedExportKeys(model_.selectedVault(), window_.windowState().sheets.selectedExportVariableIDs);
    closeExportPicker();
    // Never an empty key list: to the model that means every variable of the vault.
    if (!keys.empty())
        model_.exportDotenv(keys);
}

} // namespace quorvel
