#pragma once

#include "app/viewmodel/AppModel.hpp"

#include <QMainWindow>
#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>

namespace quorvel {

class BlockedCloseFilter;
class MenuCommands;
class PamConversation;
class QtPamConversation;
class UpdateController;
class WindowContext;

// The application object: it owns both thread pools, the PAM conversation, the one view model, the update
// controller and the one main window, and shuts them down in order at quit: the pools are joined, within a
// bound, before anything their jobs could reach goes.
class QuorvelDesktopApp : public QObject {
    Q_OBJECT

public:
    using DependencyFactory = std::function<AppModel::Dependencies(
        std::shared_ptr<PamConversation> conversation, QThreadPool* servicePool, QThreadPool* scanPool)>;

    // The real services unless tests give their own.
    explicit QuorvelDesktopApp(DependencyFactory makeDependencies = {}, QObject* parent = nullptr);
    ~QuorvelDesktopApp() override;

    // The themed icon, else the bundled one; does nothing, and says nothing, when neither loads.
    static void installApplicationIcon();

    // Stops a running scan, cancels the open and every later prompt, clears a pending sensitive copy,
    // writes the window's settings and waits for both pools up to `bound`. False when a worker is still
    // busy then (stuck in the keyring's own prompt or on a hung mount), or when PAM is still unwinding after
    // its cancelled conversation: the caller ends the process rather than wait for it, nothing being left
    // to save.
    bool shutDown(std::chrono::milliseconds bound = std::chrono::milliseconds(3000));

    AppModel& model() { return *model_; }
    QMainWindow& window() { return *window_; }
    MenuCommands& menu() { return *menu_; }
    QtPamConversation& conversation() { return *conversation_; }

    // Raises the window, for a second start of the program.
    void activate();

protected:
    // Quit (Ctrl+Q) typed in the password prompt or a sheet: the window's menu does not see it while one
    // is open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Quit while the prompt or a sheet blocks the window: the program quits as from the menu.
    void quitPastTheDialog();

    // Joins the pools within what is left of `bound`; true when both are idle.
    bool joinPools(std::chrono::milliseconds bound);

    std::shared_ptr<QtPamConversation> conversation_;
    std::unique_ptr<UpdateController> updates_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QMainWindow> window_;
    // The window's own, for its settings.
    WindowContext* windowContext_ = nullptr;
    MenuCommands* menu_ = nullptr;
    std::shared_ptr<ClipboardPort> clipboard_;
    std::unique_ptr<BlockedCloseFilter> closeFilter_;
    bool shutDown_ = false;
    // Last, so that they go first; the destructor takes them down itself, never waiting without a bound.
    std::unique_ptr<QThreadPool> servicePool_ = std::make_unique<QThreadPool>();
    std::unique_ptr<QThreadPool> scanPool_ = std::make_unique<QThreadPool>();
};

} // namespace quorvel
