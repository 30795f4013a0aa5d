#pragma once

#include "app/logic/DotenvScanState.hpp"
#include "app/logic/SearchFocusRequest.hpp"
#include "app/widgets/Style.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/VaultConfirmations.hpp"
#include "app/window/WindowFrame.hpp"
#include "app/window/WindowState.hpp"
#include "core/support/Date.hpp"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMessageBox;
class QSettings;
class QStackedWidget;

namespace quorvel {

class AppModel;
class Delays;
class FileDialogs;
class FocusState;
class OpaqueBlurEffect;
class RenameVaultDialog;
class SheetPresenter;
class SidebarSearch;
class TablePresenter;
class UnlockFlow;
class VariableTable;
class VaultSidebar;

// The one main window. It owns the window's state (WindowState), reacts to the view model's changes and
// redraws every pane in one queued render pass. Until the first unlock the split view is disabled and
// blurred under the lock card; the menu bar, the importer and every dialog hang on the window itself and
// stay live.
//
// Other pieces install themselves into its slots (the add-variable bar, the inspector, the collapsed
// inspector), read and change their slices of the window's state, call scheduleRender() after a change and
// redraw themselves in a render hook. Dialogs open with open(), never exec(); tests answer them through the
// accessors.
class MainWindow : public QMainWindow, public PaneContext {
    Q_OBJECT

public:
    struct Seams {
        // The platform's panels when null.
        std::shared_ptr<FileDialogs> fileDialogs;
        // QSettings(bundle identifier, "Quorvel") when null; holds "hasSeenWelcomeTutorial" only.
        std::shared_ptr<QSettings> settings;
        // The time the relative dates are measured from.
        Clock now = currentDate;
        // Qt's timers when null.
        std::shared_ptr<Delays> delays;
    };

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);
    MainWindow(AppModel& model, Seams seams, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppModel& model() const override { return model_; }
    void requestRender() override { scheduleRender(); }
    FileDialogs& fileDialogs() const override { return *fileDialogs_; }
    QSettings& settings() const override { return *settings_; }
    WindowState& windowState() { return state_; }
    const WindowState& windowState() const { return state_; }
    Delays& delays() const override { return *delays_; }
    QWidget& windowWidget() override { return *this; }

    // Stores the setting at once.
    void setHasSeenWelcomeTutorial(bool seen);

    // One coalesced, queued render pass; renderNow() runs it at once.
    void scheduleRender();
    void renderNow();
    void addRenderHook(std::function<void()> hook) override;

    // The slots of the workspace. Each replaces the placeholder by a page that the slot then owns.
    void setAddVariableBar(QWidget* bar);
    void setInspector(QWidget* inspector);
    void setCollapsedInspector(QWidget* strip);

    // Lifecycle and the window's operations.
    void syncEditor() override;
    // After a new state: the edit fields the user has changed stay as typed while the box is open on the
    // same variable; the others show what is stored now.
    void followStoredVariable();
    void unlockFromLaunch();
    // The upload sheet's scan result; the sheets take it from the model themselves.
    void handleDotenvScanState(const DotenvScanState& scanState);
    void focusSearchField(SearchFocusField field);
    bool canReloadFromKeychain() const;
    // The program's state changes; the offscreen platform emits none, so tests call this.
    void onApplicationStateChanged(Qt::ApplicationState applicationState);

    const EnvVariable* selectedVariable() const override;
    void selectSearchResult(const Uuid& vaultID, const Uuid& variableID);
    void prepareExportPicker();
    // The sidebar's context menu and the confirmations it leads to.
    VaultConfirmations& confirmations() const { return *confirmations_; }
    QMenu* vaultContextMenu(const Uuid& vaultID);

    // Open dialogs, for tests; null while closed.
    QMessageBox* errorAlert() const;
    RenameVaultDialog* renameVaultDialog() const { return confirmations_->renameVaultDialog(); }
    QMessageBox* deleteVaultDialog() const { return confirmations_->deleteVaultDialog(); }
    QMessageBox* removeVariableDialog() const { return confirmations_->removeVariableDialog(); }

    // The sheets and the activity panel.
    SheetPresenter& sheets() const { return *sheets_; }
    VaultSidebar* sidebar() const { return frame_.sidebar; }
    VariableTable* variableTable() const { return frame_.table; }

signals:
    // After every render pass.
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildFrame();
    void connectToolbar();
    void connectWorkspace();
    void connectSidebar();
    void enterEditMode();
    void connectModel();
    void appear();
    void showErrorIfAny();
    void replaceSlotPage(QStackedWidget* slot, QWidget*& page, QWidget* replacement);
    void restyle();
    void renderLock();
    void renderWorkspace();
    void updateShortcutHints();

    AppModel& model_;
    std::shared_ptr<FileDialogs> fileDialogs_;
    std::shared_ptr<QSettings> settings_;
    Clock now_;
    std::shared_ptr<Delays> delays_;
    WindowState state_;
    bool appeared_ = false;
    bool appearQueued_ = false;
    bool renderQueued_ = false;
    std::vector<std::function<void()>> renderHooks_;
    SheetPresenter* sheets_ = nullptr;
    SidebarSearch* search_ = nullptr;
    VaultConfirmations* confirmations_ = nullptr;
    UnlockFlow* unlock_ = nullptr;
    TablePresenter* table_ = nullptr;

    bool restyling_ = false;
    style::ThemedStyles styles_;
    FocusState* focus_ = nullptr;
    WindowFrame frame_;
    OpaqueBlurEffect* blur_ = nullptr;
};

} // namespace quorvel
