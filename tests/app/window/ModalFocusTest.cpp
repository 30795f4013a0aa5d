// The keyboard alone through the dialogs of the main window: whichever dialog closes, the keys reach the
// topmost open one, or the main window when none is left. Keys go to the window the platform has focused,
// as a person's keys do. The same program runs on the offscreen platform and on a private X server, since
// the two hand the focus around differently.
#include "app/auth/PamPromptDialog.hpp"
#include "app/auth/QtPamConversation.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "app/support/WindowHarness.hpp"
#include "app/support/XvfbServer.hpp"
#include "app/window/SheetPresenter.hpp"
#include "app/window/VariableTable.hpp"
#include "app/window/VariableTableModel.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <future>
#include <set>

#ifndef QUORVEL_MODAL_FOCUS_SUITE
#define QUORVEL_MODAL_FOCUS_SUITE ModalFocus
#endif

namespace quorvel::testing {
namespace {

// The password prompt as the program shows it, asked from a worker as PAM asks; the model's own prompt is
// held meanwhile and answered after it, as the authenticator answers after the conversation.
class Prompt {
public:
    explicit Prompt(QWidget& window) { conversation_.setWindow(&window); }
    ~Prompt() {
        conversation_.close();
        if (question_.valid())
            question_.wait();
    }
    void ask() {
        question_ = std::async(std::launch::async, [this] {
            SecretText answer;
            const bool given = conversation_.ask({"Unlock Quorvel.", "Password:", "Cancel", false}, answer);
            return given ? std::optional<std::string>(answer.view()) : std::nullopt;
        });
        EXPECT_TRUE(spinUntil([&] { return conversation_.currentDialog() != nullptr; }));
    }
    PamPromptDialog* dialog() const { return conversation_.currentDialog(); }
    // The answer once the dialog is gone: the typed text, or none when it was cancelled.
    std::optional<std::string> answer() {
        EXPECT_TRUE(spinUntil(
            [&] { return question_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return question_.get();
    }

private:
    QtPamConversation conversation_;
    std::future<std::optional<std::string>> question_;
};

// Runs what the last change set off, however slow the machine: each round waits for the X server to have
// handled every request so far (nothing to wait for offscreen), then delivers what came of them, so a
// focus change and the activation it asks for have both landed after the last round.
void runWhatIsPending() {
    for (int round = 0; round < 4; ++round) {
        QGuiApplication::sync();
        QCoreApplication::processEvents();
    }
}

class ModalFocusFixture : public ::testing::Test, public WindowHarness {
protected:
    static void SetUpTestSuite() {
        // The X11 program has no application of its own: it gets one on a private X server.
        if (qApp != nullptr)
            return;
        server_ = std::make_unique<XvfbServer>();
        server_->useForQt();
        noBus_ = std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    static void TearDownTestSuite() {
        application_.reset();
        noBus_.reset();
        server_.reset();
    }

    ModalFocusFixture() : home_("HOME", (dir / "home").string()) {
        std::filesystem::create_directories(dir / "home");
    }

    // The window as at first start: no vault, the tutorial never seen, the launch unlock's prompt up.
    void openAtFirstStart() {
        prompt->holdPrompts();
        open();
        ASSERT_TRUE(spinUntil([&] { return window->sheets().tutorial() != nullptr && prompt->held() == 1; }));
    }

    // The window that has the keyboard, and the control in it.
    static QWindow* focusWindow() { return QGuiApplication::focusWindow(); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Whether the keyboard is on a control of `dialog` that takes keys.
    static bool keysReach(const QWidget* dialog) {
        const QWidget* control = focused();
        return dialog != nullptr && focusWindow() == dialog->windowHandle() && control != nullptr &&
               control->window() == dialog && control->isEnabled();
    }
    // A key as a person presses it: to the window the platform has focused.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* target = focusWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClick(target, key, modifiers);
    }
    void type(const QString& text) {
        QWindow* target = focusWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClicks(focused(), text);
    }
    // Tabs until a control of that name has the focus; false when a whole round never reaches it.
    bool tabTo(const char* name) {
        for (int i = 0; i < 80; ++i) {
            if (focused() != nullptr && focused()->objectName() == QLatin1String(name))
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }
    // The controls one round of Tab visits, by name.
    std::set<QString> tabRound() {
        std::set<QString> visited;
        for (int i = 0; i < 12 && focused() != nullptr; ++i) {
            visited.insert(focused()->objectName());
            press(Qt::Key_Tab);
        }
        return visited;
    }
    // The model's unlock, held since the start, ends as the prompt was answered.
    void answerUnlock(const std::optional<std::string>& typed) {
        if (!typed)
            prompt->cancel();
        else if (*typed != "right")
            prompt->refuseWith(std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::failed)));
        prompt->release();
    }

    // The unlocked window with three variables in "alpha" and the edit box opened by its keys: the
    // keyboard in its key field.
    void openAtWork() {
        settings->setValue("hasSeenWelcomeTutorial", true);
        ids_ = seed();
        open();
        ASSERT_TRUE(waitUntilUnlocked());
        await(model->setVariable("CACHE_URL", "fake-cache", "project"));
        model->setSelectedVaultID(ids_.alpha);
        settle();
        window->activateWindow();
        ASSERT_TRUE(spinUntil([&] { return focusWindow() == window->windowHandle(); }));
        // A click on the first row, then keys only.
        const QRect first = table()->visualRect(table()->model()->index(0, VariableTableModel::keyColumn));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, first.center());
        settle();
        ASSERT_EQ(model->selectedVariableID(), ids_.alphaFirst);
        ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); }));
        ASSERT_TRUE(tabTo("editKeyButton"));
        press(Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] {
            return focused() != nullptr && focused()->objectName() == "editKeyField";
        })) << "Edit Key left the keyboard on "
            << focusedName();
    }
    static std::string focusedName() {
        return focused() != nullptr ? focused()->objectName().toStdString() : "nothing";
    }
    // The model's operation, and what came of it, done.
    void finishWork() {
        ASSERT_TRUE(settleUntil([&] { return !model->isWorking(); }));
        runWhatIsPending();
        settle();
    }
    QTableView* table() const { return window->variableTable()->view(); }
    std::string currentRowKey() const {
        const QModelIndex current = table()->currentIndex();
        return current.isValid()
                   ? current.siblingAtColumn(VariableTableModel::keyColumn).data().toString().toStdString()
                   : "none";
    }
    Uuid idOf(const char* key) const {
        for (const EnvVariable& variable : vault(ids_.alpha)->variables)
            if (variable.key == key)
                return variable.id;
        ADD_FAILURE() << key << " is not in the vault";
        return {};
    }

    Seeded ids_;

    static inline std::unique_ptr<XvfbServer> server_;
    static inline std::unique_ptr<ScopedEnvironment> noBus_;
    static inline int argc_ = 1;
    static inline char name_[] = "app_x11_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline std::unique_ptr<QApplication> application_;

private:
    ScopedEnvironment home_;
};

class QUORVEL_MODAL_FOCUS_SUITE : public ModalFocusFixture {};

// First start by keys alone: the prompt is cancelled or answered wrongly, the alert says so, and its Return
// leaves the keyboard on the welcome sheet, whose buttons Tab then reaches; its Return ("Later") leaves it on
// the main window's first control.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, AfterTheAlertAtFirstStartTheKeysReachTheWelcomeSheet) {
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "Escape in the prompt" : "a wrong password");
        openAtFirstStart();
        WelcomeTutorialDialog* tutorial = window->sheets().tutorial();
        Prompt password(*window);
        password.ask();
        ASSERT_TRUE(spinUntil([&] { return keysReach(password.dialog()); }))
            << "the prompt did not take the keyboard";
        ASSERT_EQ(focused()->objectName(), "pamAnswer");
        if (cancelled) {
            press(Qt::Key_Escape);
        } else {
            type("wrong");
            press(Qt::Key_Return);
        }
        answerUnlock(password.answer());

        ASSERT_TRUE(spinUntil([&] { return keysReach(window->errorAlert()); }))
            << "the alert did not take the keyboard";
        EXPECT_EQ(window->errorAlert()->text().toStdString(),
                  DeviceAuthError::defaultMessage(cancelled ? DeviceAuthError::Code::userCancel
                                                            : DeviceAuthError::Code::failed));
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return window->errorAlert() == nullptr; }));
        ASSERT_TRUE(spinUntil([&] { return keysReach(tutorial); }))
            << "the keyboard was left on "
            << (focusWindow() ? focusWindow()->objectName().toStdString() : "none");
        const std::set<QString> round = tabRound();
        for (const char* button :
             {"laterButton", "scanFoldersButton", "uploadProjectButton", "createProjectButton"})
            EXPECT_TRUE(round.contains(QLatin1String(button))) << button << " is not reached by Tab";

        // Where a round of Tabs ends depends on how many controls take keys: Tab on to Later, then Return.
        for (int i = 0; i < 12 && focused() != nullptr && focused()->objectName() != "laterButton"; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(focused()->objectName(), "laterButton");
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return window->sheets().tutorial() == nullptr; }))
            << "Return is not Later";
        ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); })) << "the main window has no keyboard";
        EXPECT_EQ(focused()->objectName(), "unlockGateButton");
        window.reset();
        settings->setValue("hasSeenWelcomeTutorial", false);
        prompt->approve();
    }
}

// A sheet opened over the prompt, itself over the welcome sheet: the newest dialog has the keyboard, and as
// each closes the keys go to the one under it.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, ASheetOverThePromptOverASheetHandsTheKeyboardDownInTurn) {
    openAtFirstStart();
    WelcomeTutorialDialog* tutorial = window->sheets().tutorial();
    Prompt password(*window);
    password.ask();
    ASSERT_TRUE(spinUntil([&] { return keysReach(password.dialog()); }));

    window->windowState().sheets.showNewProjectCreator = true;
    window->renderNow();
    CreateProjectDialog* create = window->sheets().createProjectSheet();
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(spinUntil([&] { return keysReach(create); })) << "the newest sheet has no keyboard";
    // Settled: the prompt under it does not take the keyboard back.
    runWhatIsPending();
    ASSERT_TRUE(keysReach(create));

    ASSERT_TRUE(tabTo("cancelButton"));
    press(Qt::Key_Space);
    ASSERT_EQ(window->sheets().createProjectSheet(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return keysReach(password.dialog()); })) << "the prompt did not get it back";
    EXPECT_EQ(focused()->objectName(), "pamAnswer");
    type("right");
    press(Qt::Key_Return);
    answerUnlock(password.answer());
    ASSERT_TRUE(waitUntilUnlocked());
    ASSERT_TRUE(spinUntil([&] { return keysReach(tutorial); })) << "the welcome sheet did not get it back";
}

// A sheet the program closes in the same pass that opened it: the activation its opening asked for lands
// after it is hidden, and the keyboard still ends on the main window.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, ASheetClosedAsItOpensLeavesTheKeyboardOnTheMainWindow) {
    settings->setValue("hasSeenWelcomeTutorial", true);
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    window->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return focusWindow() == window->windowHandle(); }));

    window->windowState().sheets.showNewProjectCreator = true;
    window->renderNow();
    ASSERT_NE(window->sheets().createProjectSheet(), nullptr);
    window->windowState().sheets.showNewProjectCreator = false;
    window->renderNow();
    ASSERT_EQ(window->sheets().createProjectSheet(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); }))
        << "the keyboard was left on "
        << (focusWindow() ? focusWindow()->objectName().toStdString() : "none");
    // Settled: no late activation takes it away again.
    settle();
    EXPECT_TRUE(keysReach(window.get()));
}

// With nothing else open, the alert's Return leaves the keyboard on the main window.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, WithNoSheetTheAlertLeavesTheKeyboardOnTheMainWindow) {
    settings->setValue("hasSeenWelcomeTutorial", true);
    prompt->cancel();
    open();
    ASSERT_TRUE(spinUntil([&] { return keysReach(window->errorAlert()); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); })) << "the main window has no keyboard";
    EXPECT_EQ(focused()->objectName(), "unlockGateButton");
}

// Save pressed from the keyboard, by itself and with the password prompt over the window while it runs:
// the keyboard stays in the edit box, never in the sidebar, and the next keys edit the key again.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, ASaveByKeyboardLeavesTheKeysInTheEditBox) {
    openAtWork();
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "with the password prompt" : "without a prompt");
        const std::string key = asked ? "API_KEYAA" : "API_KEYA";
        type("A");
        ASSERT_TRUE(tabTo("saveEditButton"));
        if (asked) {
            prompt->holdPrompts();
            press(Qt::Key_Space);
            prompt->waitForPrompts(1);
            Prompt password(*window);
            password.ask();
            ASSERT_TRUE(spinUntil([&] { return keysReach(password.dialog()); }));
            type("right");
            press(Qt::Key_Return);
            EXPECT_EQ(password.answer(), "right");
            prompt->release();
        } else {
            press(Qt::Key_Space);
        }
        finishWork();
        EXPECT_NE(variableNamed(vault(ids_.alpha), key), nullptr) << "not saved";
        ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); }));
        EXPECT_EQ(focusedName(), "editKeyField");
        type("B");
        EXPECT_EQ(window->windowState().composer.editKey, key + "B") << "the keys went to " << focusedName();
        if (!asked)
            press(Qt::Key_Backspace);
    }
}

// Remove pressed from the keyboard and confirmed from it: the keyboard goes to the table's row that follows,
// or, with none, to the add bar's key field; never left on Remove, which would apply to the next variable,
// and never in the sidebar.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, ARemoveByKeyboardLeavesTheKeysOnTheNextRowElseOnTheAddBar) {
    openAtWork();
    struct Step {
        const char* removed;
        const char* before; // a variable added first, at the end, when given
        std::string rowAfter;
        const char* focusedAfter;
    };
    const std::vector<Step> steps{
        {"DB_URL", nullptr, "CACHE_URL", "variableTable"},  // a middle row of three
        {"API_KEY", nullptr, "CACHE_URL", "variableTable"}, // the first row
        {"LAST_KEY", "LAST_KEY", "none", "newKeyField"},    // the last row of two
        {"CACHE_URL", nullptr, "none", "newKeyField"},      // the only row
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.removed);
        if (step.before != nullptr) {
            await(model->setVariable(step.before, "fake-last", "project"));
            settle();
        }
        model->setSelectedVariableID(idOf(step.removed));
        settle();
        ASSERT_TRUE(tabTo("removeButton"));
        press(Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] { return keysReach(window->removeVariableDialog()); }));
        ASSERT_TRUE(tabTo("removeVariableDialogConfirmButton"));
        press(Qt::Key_Space);
        finishWork();
        EXPECT_EQ(variableNamed(vault(ids_.alpha), step.removed), nullptr) << "not removed";
        ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); }));
        EXPECT_EQ(focusedName(), step.focusedAfter);
        EXPECT_EQ(currentRowKey(), step.rowAfter);
        const EnvVariable* selected = window->selectedVariable();
        EXPECT_EQ(selected != nullptr ? selected->key : "none", step.rowAfter);
    }
    // The add bar has the keys.
    type("NEW");
    EXPECT_EQ(window->windowState().composer.newKey, "NEW");
}

// Cancelled, the question leaves the keyboard on Remove, which still names the same variable.
TEST_F(QUORVEL_MODAL_FOCUS_SUITE, ACancelledRemoveLeavesTheKeysOnRemove) {
    openAtWork();
    ASSERT_TRUE(tabTo("removeButton"));
    press(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return keysReach(window->removeVariableDialog()); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return window->removeVariableDialog() == nullptr; }));
    runWhatIsPending();
    ASSERT_TRUE(spinUntil([&] { return keysReach(window.get()); }));
    EXPECT_EQ(focusedName(), "removeButton");
    EXPECT_NE(variableNamed(vault(ids_.alpha), "API_KEY"), nullptr);
}

} // namespace
} // namespace quorvel::testing
