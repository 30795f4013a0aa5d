#pragma once

#include "app/logic/DotenvScanState.hpp"
#include "app/window/WindowState.hpp"

#include <QObject>
#include <QPointer>

class QWidget;

namespace quorvel {

class AppModel;
class CreateProjectDialog;
class ExportVariablesDialog;
class Delays;
class WindowContext;
class UploadExistingProjectDialog;
class WelcomeTutorialDialog;

// Presents the window's sheets and answers them. Each sheet is open exactly while its flag in the window's
// state is set: a render pass opens a fresh one, or closes it, and pushes the window's values into it.
// Sheets never see the model and never close themselves: each way out clears the flag and closes the sheet
// first, and only then starts the model's operation, so a failure shows in the window's alert. It prepares
// each sheet's values and takes the folder scan's result from the model itself.
class SheetPresenter : public QObject {
    Q_OBJECT

public:
    // The sheets are window-modal over `window`.
    SheetPresenter(WindowContext& context, SheetsState& state, Delays& delays, QWidget* window);
    ~SheetPresenter() override;

    // The open sheets, for tests; null while closed.
    WelcomeTutorialDialog* tutorial() const;
    CreateProjectDialog* createProjectSheet() const;
    UploadExistingProjectDialog* uploadSheet() const;
    ExportVariablesDialog* exportSheet() const;

    // The welcome tutorial's three start actions: it closes now, the next step opens after the pause.
    void startFirstRunFolderScan();
    void startFirstRunProjectUpload();
    void startFirstRunProjectCreate();
    // The pause between closing the tutorial and opening the chosen sheet.
    static constexpr int firstRunDelayMilliseconds = 150;

    // Stores the setting at once.
    void setHasSeenWelcomeTutorial(bool seen);
    // Opens, closes and fills each sheet after its flag; the window calls it at the end of every render pass.
    void sync();

    // The values a sheet opens with; the export picker opens at once, every variable ticked.
    void prepareExportPicker();
    void prepareNewProjectCreator();
    void prepareExistingProjectUpload();
    // A completed scan fills the open upload sheet, every found variable ticked.
    void handleDotenvScanState(const DotenvScanState& scanState);
    // The .env file chooser, once for each request of the model.
    void presentImporterIfRequested();

private:
    void connectModel();
    // The files of the model's completed scan that the upload sheet shows, read where the model holds them.
    const std::vector<DetectedDotenvFile>& detectedUploadFiles() const;
    // Keeps only the ticked variables that the selected vault still holds.
    void pruneSelectedExportVariables();
    void syncTutorial();
    void syncCreateProject();
    void syncUploadProject();
    void syncExportPicker();

    void closeTutorial();
    void startFirstRun(void (SheetPresenter::*opener)());
    void openCreateProject();
    void openUploadProject();
    void openUploadProjectAndChooseFolder();

    void closeCreateProject();
    void chooseNewProjectParentFolder();
    void createProject();

    void closeUploadProject();
    void chooseExistingProjectFolder();
    void refreshExistingProjectDetection();
    void cancelUpload();
    void uploadExistingProject();

    void closeExportPicker();
    void exportSelectedVariables();

    WindowContext& context_;
    AppModel& model_;
    SheetsState& state_;
    Delays& delays_;
    QWidget& window_;

    QPointer<WelcomeTutorialDialog> tutorial_;
    QPointer<CreateProjectDialog> create_;
    QPointer<UploadExistingProjectDialog> upload_;
    QPointer<ExportVariablesDialog> export_;
    bool importerOpen_ = false;
};

} // namespace quorvel
