#include "app/shell/QuorvelDesktopApp.hpp"

#include "app/AppTestSupport.hpp"
#include "app/auth/PamPromptDialog.hpp"
#include "app/auth/QtPamConversation.hpp"
#include "app/shell/MenuCommands.hpp"
#include "app/window/MainWindow.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"
#include "core/dotenv/DotenvScanCancelled.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// Holds the conversation, as PAM's authenticator does, but waits in the test's scripted prompt: a job
// stuck there stands for one stuck in the keyring's own prompt.
class HeldAuthenticator final : public Authenticating {
public:
    HeldAuthenticator(std::shared_ptr<PamConversation> conversation,
                      std::shared_ptr<ScriptedAuthenticator> held)
        : conversation_(std::move(conversation)), held_(std::move(held)) {}
    using Authenticating::unlock;
    void unlock(const std::string& reason, const ApprovalSubject& subject) override {
        held_->unlock(reason, subject);
    }

private:
    std::shared_ptr<PamConversation> conversation_;
    std::shared_ptr<ScriptedAuthenticator> held_;
};

class DesktopApp : public ::testing::Test {
public:
    TemporaryDirectory dir;
    // When set, prompts wait there instead of in the program's dialog.
    std::shared_ptr<ScriptedAuthenticator> held;
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    AppModel::ScanFunction scan = AppModel::approvedDirectoryScan();
    std::unique_ptr<QuorvelDesktopApp> app;

    QuorvelDesktopApp& start() {
        app = std::make_unique<QuorvelDesktopApp>([this](std::shared_ptr<PamConversation> conversation,
                                                         QThreadPool* servicePool, QThreadPool* scanPool) {
            AppModel::Dependencies deps;
            auto store = std::make_shared<FileStateStore>(dir / "state.json");
            std::shared_ptr<Authenticating> authenticator;
            if (held)
                authenticator = std::make_shared<HeldAuthenticator>(conversation, held);
            else
                authenticator = std::make_shared<ConversationAuthenticator>(conversation);
            deps.makeService = [store, authenticator] {
                return std::make_shared<VaultService>(store, authenticator);
            };
            deps.clipboard = clipboard;
            deps.scan = scan;
            deps.servicePool = servicePool;
            deps.scanPool = scanPool;
            return deps;
        });
        spinUntil([&] { return app->model().service() != nullptr; });
        return *app;
    }
    QAction* action(const char* name) { return app->window().findChild<QAction*>(name); }
};

TEST_F(DesktopApp, OpensOneWindowLoadsOnceAndCarriesTheIcon) {
    start();
    EXPECT_TRUE(app->model().service()) << "the first show loads the model";
    EXPECT_EQ(app->model().status(), "Ready");
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow*>(widget))
            ++windows;
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(app->window().isVisible());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(DesktopApp, MenuCommandsCarryTheirTitlesShortcutsAndOrder) {
    start();
    struct Expected {
        const char* objectName;
        QString title;
        QKeySequence shortcut;
    };
    const std::vector<Expected> expected = {
        {"importDotenvAction", "Import .env...", QKeySequence("Ctrl+Shift+I")},
        {"reloadFromKeychainAction", "Reload from Keychain", QKeySequence("Ctrl+R")},
        {"searchAllVariablesAction", "Search All Variables", QKeySequence("Ctrl+Shift+F")},
        {"filterVariablesAction", "Filter Variables", QKeySequence("Ctrl+L")},
        {"searchVaultsAction", "Search Vaults", QKeySequence("Ctrl+F")},
        {"checkForUpdatesAction", "Check for Updates...", QKeySequence()},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.objectName);
        QAction* a = action(e.objectName);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(), e.title);
        EXPECT_EQ(a->shortcut(), e.shortcut);
    }
    QStringList search;
    for (QAction* a : app->window().findChild<QMenu*>("searchMenu")->actions())
        search << a->text();
    EXPECT_EQ(search, (QStringList{"Search All Variables", "Filter Variables", "Search Vaults"}));
    EXPECT_TRUE(action("checkForUpdatesAction")->isEnabled());
}

// The menus' titles carry their mnemonics and the keyboard reaches each menu: Alt with the letter, F10 the
// first menu, Alt alone the bar.
TEST_F(DesktopApp, TheMenuBarOpensFromTheKeyboard) {
    start();
    // The launch unlock's prompt and the welcome sheet block the window until they are answered.
    ASSERT_TRUE(spinUntil([&] {
        if (auto* dialog = app->conversation().currentDialog())
            dialog->answer("secret");
        return app->model().hasUnlockedSecretState() && !app->conversation().currentDialog();
    }));
    QMainWindow& window = app->window();
    // Hidden as the sheet presenter hides it, but not marked seen in the settings, which are the session's
    // own.
    if (auto* tutorial = window.findChild<QDialog*>("welcomeTutorial"))
        tutorial->hide();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    // The keyboard comes back to the window by itself. QTest::qWaitForWindowActive would not wait: it counts
    // the window active while the hidden sheet, its transient, still holds the focus.
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; }))
        << "the keyboard was left on "
        << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString()
                                           : "none");
    QMenuBar* bar = window.menuBar();
    QStringList titles;
    for (QAction* menu : bar->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Search", "&Help"}));

    struct Press {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* menu;
    };
    const std::vector<Press> presses = {
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "fileMenu"},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, "searchMenu"},
        {"Alt+H", Qt::Key_H, Qt::AltModifier, "helpMenu"},
        {"F10", Qt::Key_F10, Qt::NoModifier, "fileMenu"},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        auto* menu = window.findChild<QMenu*>(press.menu);
        ASSERT_TRUE(menu);
        QTest::keyClick(&window, press.key, press.modifiers);
        ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !menu->isVisible(); }));
        QTest::keyClick(bar, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return bar->activeAction() == nullptr; }));
    }

    QTest::keyPress(&window, Qt::Key_Alt);
    QTest::keyRelease(&window, Qt::Key_Alt);
    ASSERT_TRUE(spinUntil([&] { return bar->activeAction() != nullptr; }));
    EXPECT_EQ(bar->activeAction()->text(), "&File");
}

TEST_F(DesktopApp, TheAboutBoxFitsItsTitleAndTexts) {
    start();
    action("aboutAction")->trigger();
    QDialog* box = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        box = app->window().findChild<QDialog*>("aboutBox");
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->windowTitle(), "About Quorvel");
    // The window manager draws the title in the dialog's width, beside its own buttons.
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) + 120);
    const std::vector<std::pair<const char*, QString>> texts = {
        {"aboutName", "Quorvel"},
        {"aboutVersion", "Version " + QCoreApplication::applicationVersion()},
        {"aboutDescription", "Keep your projects' environment variables in the system keyring"},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        auto* label = box->findChild<QLabel*>(name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text));
    }
    box->findChild<QPushButton*>("aboutOk")->click();
    EXPECT_FALSE(box->isVisible());
}

TEST_F(DesktopApp, ReloadIsEnabledOnlyWhenUnlockedAndIdleAndImportWorksWhileLocked) {
    start();
    QAction* reload = action("reloadFromKeychainAction");
    EXPECT_FALSE(reload->isEnabled()) << "locked";

    action("importDotenvAction")->trigger();
    EXPECT_TRUE(app->model().presentImporter());

    // The window's own launch unlock prompts as well: answer every prompt until this one is done.
    auto unlocked = app->model().unlock();
    ASSERT_TRUE(spinUntil([&] {
        if (auto* dialog = app->conversation().currentDialog())
            dialog->answer("secret");
        return unlocked.isFinished();
    }));
    EXPECT_TRUE(await(unlocked));
    EXPECT_TRUE(reload->isEnabled());

    // Two operations in flight: Reload comes back only when the last of them ends.
    auto first = app->model().createNewProject("web", dir.path().string());
    auto second = app->model().createNewProject("api", dir.path().string());
    EXPECT_FALSE(reload->isEnabled()) << "busy";
    ASSERT_TRUE(spinUntil([&] { return app->conversation().currentDialog() != nullptr; }));
    app->conversation().currentDialog()->answer("secret");
    ASSERT_TRUE(spinUntil([&] { return first.isFinished() || second.isFinished(); }));
    EXPECT_FALSE(reload->isEnabled()) << "one operation still runs";
    ASSERT_TRUE(spinUntil([&] { return app->conversation().currentDialog() != nullptr; }));
    app->conversation().currentDialog()->answer("secret");
    await(first);
    await(second);
    EXPECT_TRUE(reload->isEnabled());

    reload->trigger();
    ASSERT_TRUE(spinUntil([&] { return app->model().status() == "Reloaded from Keychain"; }));
}

TEST_F(DesktopApp, SearchCommandsPublishAFreshRequestEachTime) {
    start();
    action("searchVaultsAction")->trigger();
    const auto first = app->model().searchFocusRequest();
    action("searchVaultsAction")->trigger();
    ASSERT_TRUE(first && app->model().searchFocusRequest());
    EXPECT_NE(first, app->model().searchFocusRequest());
    action("filterVariablesAction")->trigger();
    EXPECT_EQ(app->model().searchFocusRequest()->field, SearchFocusField::variableFilter);
    action("searchAllVariablesAction")->trigger();
    EXPECT_EQ(app->model().searchFocusRequest()->field, SearchFocusField::allVariableSearch);
}

// A second start asks the running program to activate its window.
TEST_F(DesktopApp, ActivatingRestoresAMinimisedWindowAsItWas) {
    start();
    QMainWindow& window = app->window();
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        window.setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());
        app->activate();
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(window.isMaximized(), maximised);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(DesktopApp, QuittingDuringAnOpenPromptCancelsItAndEndsPromptly) {
    start();
    auto unlocking = app->model().unlock();
    ASSERT_TRUE(spinUntil([&] { return app->conversation().currentDialog() != nullptr; }));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(app->shutDown(3000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_FALSE(app->conversation().currentDialog());
    EXPECT_FALSE(await(unlocking));
    EXPECT_EQ(app->model().errorMessage(),
              DeviceAuthError::defaultMessage(DeviceAuthError::Code::systemCancel));
    app.reset();
}

// The window's menu is blocked while the prompt or a sheet is open, yet Quit typed there is the menu's own.
// Until the quit happens nothing is closed: without an event loop to end here it does not, and the prompt
// still answers. (QuitFromDialogsX11Test runs the quit itself.)
TEST_F(DesktopApp, QuitTypedInTheOpenPromptOrASheetIsTheMenusQuit) {
    start();
    // The offscreen platform binds no key to Quit; desktops bind Ctrl+Q.
    app->menu().quit()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QSignalSpy quits(app->menu().quit(), &QAction::triggered);
    auto unlocking = app->model().unlock();
    ASSERT_TRUE(spinUntil([&] { return app->conversation().currentDialog() != nullptr; }));
    PamPromptDialog* prompt = app->conversation().currentDialog();
    QTest::keyClick(prompt->focusWidget() != nullptr ? prompt->focusWidget() : prompt, Qt::Key_Q,
                    Qt::ControlModifier);
    EXPECT_EQ(quits.count(), 1);
    ASSERT_EQ(app->conversation().currentDialog(), prompt) << "the prompt went before the quit";
    // The window's launch unlock asks too: every prompt is answered until this unlock is done.
    ASSERT_TRUE(spinUntil([&] {
        if (auto* dialog = app->conversation().currentDialog())
            dialog->answer("secret");
        return unlocking.isFinished();
    }));
    EXPECT_TRUE(await(unlocking));

    // Any sheet: a window-modal dialog of the main window.
    QDialog sheet(&app->window());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    QTest::keyClick(&sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.count(), 2);
    // Other keys are the sheet's own.
    QTest::keyClick(&sheet, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(quits.count(), 2);
}

TEST_F(DesktopApp, QuittingDuringAScanStopsItAndEndsPromptly) {
    std::atomic<bool> running = false;
    scan = [&running](std::string_view, int, std::size_t, const DotenvScanProgressHandler&,
                      std::stop_token stop) {
        running = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        throw DotenvScanCancelled();
        return std::vector<DetectedDotenvFile>{};
    };
    start();
    app->model().startApprovedDotenvScan(dir.path().string());
    ASSERT_TRUE(spinUntil([&] { return running.load(); }));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(app->shutDown(3000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(clipboard->clearsAtQuit, 1) << "a pending sensitive copy is cleared at quit";
    app.reset();
}

// A quit while a job still runs past the bound: the program is taken down at once, never waiting for the
// job, and the conversation the job held last is deleted on the GUI thread once the job lets go of it.
TEST_F(DesktopApp, QuittingWithAJobStillRunningNeverWaitsForItAndDeletesTheConversationOnTheGuiThread) {
    held = std::make_shared<ScriptedAuthenticator>();
    held->holdPrompts();
    start();
    auto unlocking = app->model().unlock();
    held->waitForPrompts(1);
    QThread* deletedOn = nullptr;
    QObject::connect(&app->conversation(), &QObject::destroyed,
                     [&deletedOn] { deletedOn = QThread::currentThread(); });
    EXPECT_FALSE(app->shutDown(50ms)) << "the job is still running";
    app.reset();
    EXPECT_EQ(deletedOn, nullptr) << "the running job still holds the conversation";

    held->release();
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return deletedOn != nullptr;
    }));
    EXPECT_EQ(deletedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(spinUntil([&] { return unlocking.isCanceled(); })) << "no answer for a model that is gone";
}

} // namespace
} // namespace quorvel::testing
