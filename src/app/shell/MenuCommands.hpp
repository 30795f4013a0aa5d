#pragma once

#include <QObject>

class QAction;
class QMainWindow;

namespace quorvel {

class AppModel;
class UpdateController;

// The program's menu commands on the window's menu bar: File (import, reload, quit), Search (the three
// focus requests) and Help (about, updates). The menus' titles carry mnemonics, so that Alt and F10 reach
// them; the commands' titles carry none and read as given.
class MenuCommands : public QObject {
    Q_OBJECT

public:
    // Owned by `window`, whose menu bar it fills.
    MenuCommands(AppModel& model, UpdateController& updates, QMainWindow* window);

    QAction* importDotenv() const { return importDotenv_; }
    QAction* reloadFromKeychain() const { return reload_; }
    QAction* searchAllVariables() const { return searchAll_; }
    QAction* filterVariables() const { return filterVariables_; }
    QAction* searchVaults() const { return searchVaults_; }
    QAction* checkForUpdates() const { return checkForUpdates_; }
    QAction* quit() const { return quit_; }

private:
    // The menu's own rule; the window's reload button has a stricter one of its own.
    void updateReloadEnabled();

    AppModel& model_;
    QAction* importDotenv_ = nullptr;
    QAction* reload_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* searchAll_ = nullptr;
    QAction* filterVariables_ = nullptr;
    QAction* searchVaults_ = nullptr;
    QAction* about_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
};

} // namespace quorvel
