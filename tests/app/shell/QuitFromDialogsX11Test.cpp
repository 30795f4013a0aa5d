// Quit from every sheet and dialog of the program, by Ctrl+Q typed there and by the window manager's close
// button of the main window: the program object as main() runs it, its real event loop, the real dialogs
// and the window manager's close request on a private X server.
#include "app/AppTestSupport.hpp"
#include "app/auth/PamPromptDialog.hpp"
#include "app/auth/QtPamConversation.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "app/shell/MenuCommands.hpp"
#include "app/shell/QuorvelDesktopApp.hpp"
#include "app/support/WindowManagerStandIn.hpp"
#include "app/support/XvfbServer.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/MainWindow.hpp"
#include "app/window/RenameVaultDialog.hpp"
#include "app/window/SheetPresenter.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <functional>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// What the event loop returns when the quit did not end it within the bound.
constexpr int stillRunning = 2;

enum class Way { ctrlQ, closeButton };

// A window of the program's that will not close, as the sheets once would not: a quit must then not happen.
class RefusingDialog final : public QDialog {
public:
    using QDialog::QDialog;
    int refused = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++refused;
        event->ignore();
        // Hands the loop back to the test once the quit has been refused.
        QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    }
};

class QuitFromDialogs : public ::testing::Test, public AppModelHarness {
protected:
    static void SetUpTestSuite() {
        if (qApp == nullptr) {
            server_ = std::make_unique<XvfbServer>();
            server_->useForQt();
            noBus_ =
                std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        }
        // The program's own settings file, in a folder of the suite's: before Qt first reads the setting.
        folders_ = std::make_unique<TemporaryDirectory>();
        config_ =
            std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", (folders_->path() / "config").string());
        home_ = std::make_unique<ScopedEnvironment>("HOME", folders_->path().string());
        if (qApp == nullptr)
            application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    static void TearDownTestSuite() {
        application_.reset();
        home_.reset();
        config_.reset();
        folders_.reset();
        noBus_.reset();
        server_.reset();
    }

    ~QuitFromDialogs() override {
        app.reset();
        // What the quit left queued belongs to it alone.
        QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
    }

    // The program as main() starts it, at its first start (no vault, the welcome sheet) or over the seeded
    // vaults; returns once the launch unlock's prompt is up.
    void start(bool firstStart) {
        QSettings settings(QString::fromUtf8(bundleIdentifier.data(), qsizetype(bundleIdentifier.size())),
                           QStringLiteral("Quorvel"));
        settings.setValue("hasSeenWelcomeTutorial", !firstStart);
        settings.sync();
        if (!firstStart)
            seeded = seed();
        app = std::make_unique<QuorvelDesktopApp>(
            [this](std::shared_ptr<PamConversation> conversation, QThreadPool* services, QThreadPool* scans) {
                AppModel::Dependencies deps;
                auto authenticator = std::make_shared<ConversationAuthenticator>(conversation);
                deps.makeService = [this, authenticator] {
                    return std::make_shared<VaultService>(store, authenticator);
                };
                deps.clipboard = clipboard;
                deps.servicePool = services;
                deps.scanPool = scans;
                return deps;
            });
        // The offscreen and bare X11 platforms bind no key to Quit; desktops bind Ctrl+Q.
        app->menu().quit()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        // As main() does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, app.get(), [this] {
            ++quits;
            if (shutDownAtQuit) {
                EXPECT_TRUE(app->shutDown());
            }
        });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        ASSERT_TRUE(spinUntil([&] { return prompt() != nullptr; })) << "no launch prompt";
    }
    MainWindow& window() { return *qobject_cast<MainWindow*>(&app->window()); }
    PamPromptDialog* prompt() { return app->conversation().currentDialog(); }
    void answerPrompt() {
        ASSERT_TRUE(spinUntil([&] { return prompt() != nullptr; }));
        prompt()->answer("secret");
        ASSERT_TRUE(spinUntil([&] { return prompt() == nullptr; }));
    }
    void unlock() {
        answerPrompt();
        ASSERT_TRUE(spinUntil([&] { return window().windowState().isUnlocked; }));
    }
    // Waits for the modal window `open` finds, and returns it.
    QWidget* waitFor(const std::function<QWidget*()>& open) {
        QWidget* shown = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            shown = open();
            return shown != nullptr && shown->isVisible() && QApplication::activeModalWidget() == shown;
        }));
        return shown;
    }
    QWidget* openSheet(bool SheetsState::*flag, const std::function<QWidget*()>& sheet) {
        window().windowState().sheets.*flag = true;
        window().scheduleRender();
        return waitFor(sheet);
    }
    static QWidget* fileDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }

    void askToQuit(Way way) {
        if (way == Way::ctrlQ) {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, Qt::Key_Q,
                            Qt::ControlModifier);
        } else {
            WindowManagerStandIn manager(server_ ? server_->display() : qgetenv("DISPLAY").toStdString());
            manager.askToClose(static_cast<std::uint32_t>(app->window().winId()));
        }
    }
    // Runs the program's event loop as main() does, until the program quits, or at most a bound no quit
    // comes near; what the loop returned.
    int runUntilQuit() {
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(stillRunning); });
        bound.start(30s);
        return QApplication::exec();
    }

    Seeded seeded{};
    std::unique_ptr<QuorvelDesktopApp> app;
    int quits = 0;
    bool shutDownAtQuit = true;

    static inline std::unique_ptr<XvfbServer> server_;
    static inline std::unique_ptr<ScopedEnvironment> noBus_;
    static inline std::unique_ptr<TemporaryDirectory> folders_;
    static inline std::unique_ptr<ScopedEnvironment> config_;
    static inline std::unique_ptr<ScopedEnvironment> home_;
    static inline int argc_ = 1;
    static inline char name_[] = "app_x11_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline std::unique_ptr<QApplication> application_;
};

class QuitFromEveryDialog;

struct Case {
    const char* name;
    bool firstStart;
    // Whether the launch prompt is answered before the dialog opens.
    bool unlocked;
    // Opens the dialog and returns it once it is up.
    std::function<QWidget*(QuitFromEveryDialog&)> open;
};

class QuitFromEveryDialog : public QuitFromDialogs,
                            public ::testing::WithParamInterface<std::tuple<Case, Way>> {
public:
    using QuitFromDialogs::answerPrompt;
    using QuitFromDialogs::fileDialog;
    using QuitFromDialogs::openSheet;
    using QuitFromDialogs::prompt;
    using QuitFromDialogs::seeded;
    using QuitFromDialogs::waitFor;
    using QuitFromDialogs::window;
    QuorvelDesktopApp& program() { return *app; }
};

// The quit ends the event loop through the shutdown, every window closed, within its bound.
TEST_P(QuitFromEveryDialog, EndsTheProgram) {
    const auto& [c, way] = GetParam();
    start(c.firstStart);
    if (c.unlocked)
        unlock();
    QPointer<QWidget> dialog = c.open(*this);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(window().isVisible());
    askToQuit(way);
    EXPECT_EQ(runUntilQuit(), 0) << "the quit did not end the program";
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

const std::vector<Case> dialogs{
    {"welcome sheet", true, true,
     [](QuitFromEveryDialog& t) {
         return t.waitFor([&]() -> QWidget* { return t.window().sheets().tutorial(); });
     }},
    {"password prompt over the welcome sheet", true, false,
     [](QuitFromEveryDialog& t) { return t.waitFor([&]() -> QWidget* { return t.prompt(); }); }},
    {"password prompt of a change", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().model().setVariable("NEW_KEY", "new value", "project");
         return t.waitFor([&]() -> QWidget* { return t.prompt(); });
     }},
    {"create project sheet", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().sheets().prepareNewProjectCreator();
         return t.openSheet(&SheetsState::showNewProjectCreator,
                            [&]() -> QWidget* { return t.window().sheets().createProjectSheet(); });
     }},
    {"upload sheet", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().sheets().prepareExistingProjectUpload();
         return t.openSheet(&SheetsState::showExistingProjectUpload,
                            [&]() -> QWidget* { return t.window().sheets().uploadSheet(); });
     }},
    {"folder panel over the upload sheet", false, true,
     [](QuitFromEveryDialog& t) -> QWidget* {
         t.window().sheets().prepareExistingProjectUpload();
         QWidget* sheet = t.openSheet(&SheetsState::showExistingProjectUpload,
                                      [&]() -> QWidget* { return t.window().sheets().uploadSheet(); });
         if (sheet == nullptr)
             return nullptr;
         sheet->findChild<QPushButton*>("chooseFolderButton")->click();
         return t.waitFor(&QuitFromEveryDialog::fileDialog);
     }},
    {"export sheet", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().sheets().prepareExportPicker();
         return t.waitFor([&]() -> QWidget* { return t.window().sheets().exportSheet(); });
     }},
    {"rename vault dialog", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().windowState().confirmations.vaultToRename = PendingVault{t.seeded.alpha, "alpha"};
         t.window().scheduleRender();
         return t.waitFor([&]() -> QWidget* { return t.window().renameVaultDialog(); });
     }},
    {"delete vault confirmation", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().windowState().confirmations.vaultToDelete = PendingVault{t.seeded.alpha, "alpha"};
         t.window().scheduleRender();
         return t.waitFor([&]() -> QWidget* { return t.window().deleteVaultDialog(); });
     }},
    {"remove variable confirmation", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().windowState().confirmations.variablePendingDelete =
             PendingVariable{t.seeded.alphaFirst, "API_KEY"};
         t.window().scheduleRender();
         return t.waitFor([&]() -> QWidget* { return t.window().removeVariableDialog(); });
     }},
    {"error alert", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().model().setVariable("BAD-KEY", "value", "project");
         return t.waitFor([&]() -> QWidget* {
             if (t.prompt() != nullptr)
                 t.prompt()->answer("secret");
             return t.window().errorAlert();
         });
     }},
    {"file importer", false, true,
     [](QuitFromEveryDialog& t) {
         t.window().model().setPresentImporter(true);
         return t.waitFor(&QuitFromEveryDialog::fileDialog);
     }},
    {"about box", false, true,
     [](QuitFromEveryDialog& t) {
         t.program().window().findChild<QAction*>("aboutAction")->trigger();
         return t.waitFor([&]() -> QWidget* { return t.program().window().findChild<QDialog*>("aboutBox"); });
     }},
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, Way>>& info) {
    std::string name = std::get<0>(info.param).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (std::get<1>(info.param) == Way::ctrlQ ? "_CtrlQ" : "_CloseButton");
}

INSTANTIATE_TEST_SUITE_P(SheetsAndDialogs, QuitFromEveryDialog,
                         ::testing::Combine(::testing::ValuesIn(dialogs),
                                            ::testing::Values(Way::ctrlQ, Way::closeButton)),
                         caseName);

// A quit that a window refuses does not happen, and leaves the password prompt and the unlock as they were:
// nothing closed the conversation for a quit that then did not come.
TEST_F(QuitFromDialogs, AQuitThatDoesNotHappenLeavesTheUnlockWorking) {
    shutDownAtQuit = false;
    for (const Way way : {Way::ctrlQ, Way::closeButton}) {
        SCOPED_TRACE(way == Way::ctrlQ ? "Ctrl+Q" : "close button");
        start(false);
        // The window's own, as the program's dialogs are: it goes with the window.
        auto* refusing = makeOwned<RefusingDialog>(static_cast<QWidget*>(&app->window()));
        refusing->setWindowModality(Qt::WindowModal);
        refusing->open();
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == refusing; }));
        askToQuit(way);
        EXPECT_EQ(runUntilQuit(), 3) << "the quit did not reach the refusing window";
        EXPECT_EQ(refusing->refused, 1);
        EXPECT_TRUE(window().isVisible());
        refusing->hide();

        answerPrompt();
        ASSERT_TRUE(spinUntil([&] { return window().windowState().isUnlocked; }))
            << "the unlock failed after the quit that did not happen: "
            << app->model().errorMessage().value_or("no message");
        app.reset();
        QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
    }
}

} // namespace
} // namespace quorvel::testing
