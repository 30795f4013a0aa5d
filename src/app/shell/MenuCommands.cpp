/*
 * Builds the File, Search and Help menus on the main window's menu bar and connects each action to
 * the view model, the update controller or the application's quit. Every action gets an object
 * name for lookup and, when one is given, a shortcut. Most commands only forward to the model: the
 * importer flag, a reload with its status text, or a search-focus request. Reload's enabled state
 * is recomputed from three model signals, and once at construction.
 */
#include "app/shell/MenuCommands.hpp"

#include "app/shell/AboutDialog.hpp"
#include "app/shell/UpdateController.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/ParentOwned.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace quorvel {

namespace {

// Creates the action in `menu`, names it and sets the shortcut; an empty sequence leaves the
// action without one, as About and Check for Updates are.
QAction* addAction(QMenu& menu, const char* objectName, const QString& title, const QKeySequence& shortcut) {
    QAction* action = menu.addAction(title);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

} // namespace

// The QObject parent is `window`, so the menus, the actions and this object all go with the
// window.
MenuCommands::MenuCommands(AppModel& model, UpdateController& updates, QMainWindow* window)
    : QObject(window), model_(model) {
    QMenuBar* bar = window->menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName("fileMenu");
    importDotenv_ = addAction(*file, "importDotenvAction", QStringLiteral("Import .env..."),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    reload_ = addAction(*file, "reloadFromKeychainAction", QStringLiteral("Reload from Keychain"),
                        QKeySequence(Qt::CTRL | Qt::Key_R));
    file->addSeparator();
    quit_ = addAction(*file, "quitAction", QStringLiteral("Quit"), QKeySequence::Quit);

    QMenu* search = bar->addMenu(QStringLiteral("&Search"));
    search->setObjectName("searchMenu");
    searchAll_ = addAction(*search, "searchAllVariablesAction", QStringLiteral("Search All Variables"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    filterVariables_ = addAction(*search, "filterVariablesAction", QStringLiteral("Filter Variables"),
                                 QKeySequence(Qt::CTRL | Qt::Key_L));
    searchVaults_ = addAction(*search, "searchVaultsAction", QStringLiteral("Search Vaults"),
                              QKeySequence(Qt::CTRL | Qt::Key_F));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName("helpMenu");
    about_ = addAction(*help, "aboutAction", QStringLiteral("About Quorvel"), {});
    checkForUpdates_ = addAction(*help, "checkForUpdatesAction", QStringLiteral("Check for Updates..."), {});

    // F10 opens the first menu, as in the desktop's other programs; Alt alone and the mnemonics are Qt's.
    auto* menuKey = makeOwned<QShortcut>(static_cast<QWidget*>(window));
    // The shortcut belongs to the window, so F10 works anywhere inside it.
    menuKey->setObjectName("menuBarShortcut");
    menuKey->setKey(QKeySequence(Qt::Key_F10));
    // Making File's menu action the bar's active one opens that menu; `bar` is the context, so the
    // connection ends with the bar.
    connect(menuKey, &QShortcut::activated, bar, [bar, file] { bar->setActiveAction(file->menuAction()); });

    // Importing works while locked: the menu bar lies outside the locked view.
    connect(importDotenv_, &QAction::triggered, this, [this] { model_.setPresentImporter(true); });
    connect(reload_, &QAction::triggered, this, [this] { model_.reload("Reloaded from Keychain"); });
    // Queued, so quit runs from the event loop after the trigger's handler has returned rather
    // than inside it.
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(searchAll_, &QAction::triggered, this,
            [this] { model_.requestSearchFocus(SearchFocusField::allVariableSearch); });
    connect(filterVariables_, &QAction::triggered, this,
            [this] { model_.requestSearchFocus(SearchFocusField::variableFilter); });
    connect(searchVaults_, &QAction::triggered, this,
            [this] { model_.requestSearchFocus(SearchFocusField::vaultSearch); });
    // Each trigger makes a fresh dialog; WA_DeleteOnClose frees it once closed, and open() returns
    // at once instead of running a nested loop.
    connect(about_, &QAction::triggered, this, [window] {
        auto* box = makeOwned<AboutDialog>(static_cast<QWidget*>(window));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // `updates` is captured by reference, so the controller must outlive this object's
    // connections.
    connect(checkForUpdates_, &QAction::triggered, this,
            [&updates, window] { updates.checkForUpdates(window); });

    // Each of the three inputs of the rule reruns it; the direct call below sets the first state,
    // since no signal fires until something changes.
    connect(&model_, &AppModel::serviceChanged, this, &MenuCommands::updateReloadEnabled);
    connect(&model_, &AppModel::hasUnlockedSecretStateChanged, this, &MenuCommands::updateReloadEnabled);
    connect(&model_, &AppModel::isWorkingChanged, this, &MenuCommands::updateReloadEnabled);
    updateReloadEnabled();
}

void MenuCommands::updateReloadEnabled() {
    // For example, with a service and unlocked state but a job running, isWorking() is true and
    // Reload stays disabled until isWorkingChanged fires.
    reload_->setEnabled(model_.service() && model_.hasUnlockedSecretState() && !model_.isWorking());
}

} // namespace quorvel
