#pragma once

#include "core/model/DetectedDotenvFile.hpp"
#include "core/support/Uuid.hpp"

#include <QObject>
#include <QPointer>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QSettings;
class QWidget;

namespace quorvel {

class ActivityPanelWidget;
class AppModel;
class CreateProjectDialog;
class ExportVariablesDialog;
class FolderPicker;
class UploadExistingProjectDialog;
class WelcomeTutorialDialog;

// The window's side of the sheets: what each sheet is shown with, what its signals do, and when it
// opens and closes. It holds the window's sheet state; sheets never see the model and never close
// themselves: each way out clears the sheet first and only then starts the model's operation, so a failure
// shows in the window's alert after the sheet has gone.
class SheetPresenter : public QObject {
    Q_OBJECT

public:
    // `window` parents every sheet and outlives this; `settings` holds "hasSeenWelcomeTutorial".
    SheetPresenter(AppModel& model, QWidget* window, QSettings& settings,
                   std::shared_ptr<FolderPicker> folders, QObject* parent = nullptr);
    ~SheetPresenter() override;

    // Once, when the window first shows: the welcome tutorial, when it was never seen and there is no vault.
    void windowAppeared();
    // The sidebar's buttons and the toolbar's export: at once, without the first-run steps.
    void openCreateProject();
    void openUploadProject();
    void openExportPicker();

    // The activity panel for the inspector, kept up to date from the model.
    ActivityPanelWidget* makeActivityPanel(QWidget* parent);

    bool hasSeenWelcomeTutorial() const;
    // The open sheets; null while closed.
    WelcomeTutorialDialog* tutorial() const;
    CreateProjectDialog* createProjectSheet() const;
    UploadExistingProjectDialog* uploadSheet() const;
    ExportVariablesDialog* exportSheet() const;
    const std::set<Uuid>& selectedExportVariableIDs() const { return selectedExportVariableIDs_; }
    const std::set<std::string>& selectedUploadVariableIDs() const { return selectedUploadVariableIDs_; }

    // The welcome tutorial's three start actions: the tutorial closes now, the next step opens shortly after.
    void startFirstRunFolderScan();
    void startFirstRunProjectUpload();
    void startFirstRunProjectCreate();

    // The pause between closing the tutorial and opening the chosen sheet.
    static constexpr int firstRunDelayMilliseconds = 150;

private:
    void setHasSeenWelcomeTutorial();
    void showTutorial();
    void closeTutorial();
    void startFirstRun(void (SheetPresenter::*opener)());
    void openUploadProjectAndChooseFolder();

    void prepareNewProjectCreator();
    void showCreateProject();
    void closeCreateProject();
    void renderCreateProject();
    void chooseNewProjectParentFolder();
    void createProject();

    void prepareExistingProjectUpload();
    void showUploadProject();
    void closeUploadProject();
    void renderUploadProject();
    void chooseExistingProjectFolder();
    void refreshExistingProjectDetection();
    void cancelUpload();
    void uploadExistingProject();
    void handleDotenvScanState();

    void showExportPicker();
    void closeExportPicker();
    void renderExportPicker();
    void pruneSelectedExportVariables();
    void exportSelectedVariables();

    AppModel& model_;
    QWidget* window_;
    QSettings& settings_;
    std::shared_ptr<FolderPicker> folders_;

    QPointer<WelcomeTutorialDialog> tutorial_;
    QPointer<CreateProjectDialog> create_;
    QPointer<UploadExistingProjectDialog> upload_;
    QPointer<ExportVariablesDialog> export_;

    std::string newProjectName_;
    std::string newProjectParentPath_;
    std::string existingProjectName_;
    std::string existingProjectPath_;
    std::vector<DetectedDotenvFile> detectedUploadFiles_;
    std::set<std::string> selectedUploadVariableIDs_;
    std::set<Uuid> selectedExportVariableIDs_;
};

} // namespace quorvel
