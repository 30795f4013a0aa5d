/*
 * Tests QtPamConversation, which answers PAM questions asked from worker threads by showing a
 * PamPromptDialog over a window on the GUI thread. Each question runs conversation.ask inside
 * std::async, so the test thread keeps spinning the event loop while the worker waits. ready()
 * polls that future without blocking. The fixture shows a main window, hands it to the
 * conversation, and counts meta-calls queued onto the conversation to tell when a later question
 * has joined the line. The tests check how a question is shown, what answering and cancelling
 * return, that one dialog is reused and wiped between questions, and that close() fails open,
 * waiting and later questions alike.
 */
#include "app/auth/QtPamConversation.hpp"

#include "app/AppTestSupport.hpp"
#include "app/auth/PamPromptDialog.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace quorvel::testing {
namespace {

// One question asked from a worker thread, as PAM asks it.
struct Question {
    // Holds whether the question was answered and the text; if ask throws in the worker, the
    // exception stays in the future and get() rethrows it.
    std::future<std::pair<bool, std::string>> answer;
};

Question ask(QtPamConversation& conversation, PamPrompt prompt) {
    // The conversation is captured by reference, so it must outlive the future; the prompt is
    // copied into the worker.
    return {std::async(std::launch::async, [&conversation, prompt] {
        SecretText text;
        const bool given = conversation.ask(prompt, text);
        // The answer is copied out of SecretText into a plain string so the tests can compare it.
        return std::make_pair(given, std::string(text.view()));
    })};
}

bool ready(const Question& q) {
    // A zero wait only reads the state, so the GUI thread can keep looping between checks.
    return q.answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

class PamDialog : public ::testing::Test {
public:
    QMainWindow window;
    // Declared before queued, which filters it, so the filter is removed before the conversation
    // is destroyed.
    QtPamConversation conversation;
    // A question queues a call onto the conversation once it is in line.
    EventCount queued{conversation, QEvent::MetaCall};
    PamDialog() {
        window.show();
        // The dialog takes this window as its parent, as the first test checks.
        conversation.setWindow(&window);
    }
    // Asks from a worker thread and returns once the question is in line.
    Question askInLine(PamPrompt prompt) {
        // Counting from before the ask means only a call queued by this question ends the wait:
        // from a count of 3, it ends once the count reaches 4.
        const int before = queued.count;
        Question q = ask(conversation, std::move(prompt));
        EXPECT_TRUE(spinUntil([&] { return queued.count > before; })) << "the question never came";
        return q;
    }
    PamPromptDialog* waitForDialog() {
        // A timed-out wait is not reported here; the caller gets nullptr and its own assertion
        // fails.
        spinUntil([&] { return conversation.currentDialog() != nullptr; });
        return conversation.currentDialog();
    }
};

TEST_F(PamDialog, ShowsTheReasonAsPlainTextThePromptAsLabelAndHidesTheAnswer) {
    // The markup in the reason must come back unchanged, which the plain-text format of the label
    // ensures.
    auto q = ask(conversation, {"Update <b>KEY</b> in the system keyring.", "Password:", "Cancel", false});
    PamPromptDialog* dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &window);
    auto* reason = dialog->findChild<QLabel*>("pamReason");
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->textFormat(), Qt::PlainText);
    EXPECT_EQ(reason->text(), "Update <b>KEY</b> in the system keyring.");
    EXPECT_EQ(dialog->findChild<QLabel*>("pamPromptLabel")->text(), "Password:");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("pamAnswer")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->findChild<QPushButton*>("pamCancel")->text(), "Cancel");

    dialog->answer("correct horse");
    ASSERT_TRUE(spinUntil([&] { return ready(q); }));
    EXPECT_EQ(q.answer.get(), std::make_pair(true, std::string("correct horse")));
    // After an answer the conversation has no current dialog, though the dialog itself is kept.
    EXPECT_TRUE(spinUntil([&] { return !conversation.currentDialog(); }));
}

TEST_F(PamDialog, EchoIsShownWhenTheModuleAllowsItAndCancelAnswersNo) {
    auto q = ask(conversation, {"Unlock Quorvel.", "Login:", "Not now", true});
    PamPromptDialog* dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("pamAnswer")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->findChild<QPushButton*>("pamCancel")->text(), "Not now");
    // Text typed before a cancel is dropped: the question comes back unanswered with empty text.
    dialog->findChild<QLineEdit*>("pamAnswer")->setText("typed");
    dialog->findChild<QPushButton*>("pamCancel")->click();
    ASSERT_TRUE(spinUntil([&] { return ready(q); }));
    EXPECT_EQ(q.answer.get(), std::make_pair(false, std::string()));
    // The dialog is kept for the next question, hidden and with nothing typed left in it.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("pamAnswer")->text().isEmpty());
}

// The kept dialog forgets what was typed into it, however the question ended: Ctrl+Z at a later question
// that echoes must not bring an earlier password back into sight.
TEST_F(PamDialog, AnEarlierAnswerCannotBeUndoneBackIntoALaterQuestion) {
    // Return answers the question and Escape cancels it, so both endings are covered.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "cancelled");
        auto password = ask(conversation, {"Unlock Quorvel.", "Password:", "Cancel", false});
        PamPromptDialog* dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        auto* field = dialog->findChild<QLineEdit*>("pamAnswer");
        QTest::keyClicks(field, "hunter2-typed");
        ASSERT_TRUE(field->isUndoAvailable()) << "typing leaves the history the dialog must drop";
        QTest::keyClick(field, answered ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return ready(password); }));
        EXPECT_EQ(password.answer.get().first, answered);

        // The second question reuses the same field pointer, which shows the dialog is kept, and
        // it echoes, so any restored password would be in plain sight.
        auto login = ask(conversation, {"Unlock Quorvel.", "Login:", "Cancel", true});
        ASSERT_TRUE(spinUntil([&] { return conversation.currentDialog() != nullptr; }));
        ASSERT_EQ(field->echoMode(), QLineEdit::Normal);
        EXPECT_FALSE(field->isUndoAvailable());
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(field->text().isEmpty()) << "an earlier answer came back";
        dialog->cancel();
        ASSERT_TRUE(spinUntil([&] { return ready(login); }));
        // Collects the cancelled login so the next round starts with no question open.
        login.answer.get();
    }
}

// One dialog serves every question, hidden and never deleted in between: an accessibility client may still
// ask about it after it closed.
TEST_F(PamDialog, QuestionsComeOneAtATimeInTheirOrderInOneKeptDialog) {
    auto first = ask(conversation, {"first reason", "Password:", "Cancel", false});
    PamPromptDialog* dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    // A QPointer turns null if the dialog is deleted, which the end of the test checks.
    const QPointer<PamPromptDialog> kept = dialog;
    // askInLine returns only once the second question is queued, so the checks below see it
    // waiting, not yet unasked.
    auto second = askInLine({"second reason", "Login:", "Not now", true});
    EXPECT_EQ(conversation.currentDialog(), dialog) << "the second waits for the first";
    auto* reason = dialog->findChild<QLabel*>("pamReason");
    EXPECT_EQ(reason->text(), "first reason");
    dialog->answer("one");
    // Waiting on the new reason as well as on a current dialog ensures the second question has
    // been put into the dialog.
    ASSERT_TRUE(spinUntil([&] { return conversation.currentDialog() && reason->text() == "second reason"; }));
    EXPECT_EQ(conversation.currentDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("pamPromptLabel")->text(), "Login:");
    EXPECT_EQ(dialog->findChild<QPushButton*>("pamCancel")->text(), "Not now");
    auto* field = dialog->findChild<QLineEdit*>("pamAnswer");
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(field->text().isEmpty());
    dialog->answer("two");
    ASSERT_TRUE(spinUntil([&] { return ready(first) && ready(second); }));
    EXPECT_EQ(first.answer.get().second, "one");
    EXPECT_EQ(second.answer.get().second, "two");
    // Past the turn in which a deleteLater would have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isNull());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PamDialog, ClosingAnswersTheOpenWaitingAndLaterQuestionsWithASystemCancel) {
    auto open = ask(conversation, {"open", "Password:", "Cancel", false});
    ASSERT_TRUE(waitForDialog());
    auto waiting = askInLine({"waiting", "Password:", "Cancel", false});
    PamPromptDialog* dialog = conversation.currentDialog();
    dialog->findChild<QLineEdit*>("pamAnswer")->setText("typed");
    // The checks that follow run with no event loop pass, so close() hides the dialog and wipes
    // its field at once.
    conversation.close();
    EXPECT_FALSE(conversation.currentDialog());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("pamAnswer")->text().isEmpty());
    for (Question* q : {&open, &waiting}) {
        // The loop is not spun here, so the workers must get their answers from close() itself
        // within the five seconds.
        ASSERT_EQ(q->answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        // get() rethrows what ask threw in the worker; a normal return counts as a failure.
        try {
            q->answer.get();
            ADD_FAILURE() << "a closed conversation answered";
        } catch (const DeviceAuthError& error) {
            EXPECT_EQ(error.code(), DeviceAuthError::Code::systemCancel);
        }
    }
    SecretText text;
    // Asked on the GUI thread after close, the question throws instead of showing the dialog.
    EXPECT_THROW(conversation.ask({"later", "Password:", "Cancel", false}, text), DeviceAuthError);
}

} // namespace
} // namespace quorvel::testing
