/*
 * Carries questions from an authentication worker thread to one dialog on the GUI thread. ask()
 * queues a shared Request under mutex_, posts showNext() to the GUI thread and blocks on the
 * request's condition variable until finish() marks it done. showNext() moves the front of the
 * queue into current_ only while no question is open. The dialog's finished handler moves the
 * answer into the request, finishes it and posts showNext() for the next question. close() sets
 * closing_, then finishes every queued request and the current one as a system cancel, and any
 * later ask() throws at once.
 */
#include "app/auth/QtPamConversation.hpp"

#include "app/auth/PamPromptDialog.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"

#include <QWidget>

namespace quorvel {

// Shared between the asking thread and the GUI thread; its own mutex guards done, accepted,
// systemCancel and answer.
struct QtPamConversation::Request {
    explicit Request(PamPrompt prompt) : prompt(std::move(prompt)) {}

    const PamPrompt prompt;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool accepted = false;
    bool systemCancel = false;
    SecretText answer;
};

QtPamConversation::QtPamConversation(QObject* parent) : QObject(parent) {}

QtPamConversation::~QtPamConversation() {
    // Waiting workers are released before the dialog can go.
    close();
    // A dialog of the window goes with the window.
    if (dialog_ && dialog_->parent() == nullptr)
        std::unique_ptr<PamPromptDialog>(dialog_.data()).reset();
}

void QtPamConversation::setWindow(QWidget* window) {
    window_ = window;
}

bool QtPamConversation::ask(const PamPrompt& prompt, SecretText& answer) {
    // Shared ownership keeps the request alive for the waiting worker after the GUI side has
    // dropped it from current_ or the queue.
    auto request = std::make_shared<Request>(prompt);
    {
        std::lock_guard lock(mutex_);
        if (closing_)
            throw DeviceAuthError(DeviceAuthError::Code::systemCancel);
        queue_.push_back(request);
    }
    QMetaObject::invokeMethod(
        this, [this] { showNext(); }, Qt::QueuedConnection);

    std::unique_lock lock(request->mutex);
    // The predicate covers spurious wakeups and a finish() that notified before this wait began.
    request->answered.wait(lock, [&] { return request->done; });
    if (request->systemCancel)
        throw DeviceAuthError(DeviceAuthError::Code::systemCancel);
    if (!request->accepted)
        return false;
    answer.assign(request->answer.view());
    // The answer is copied out and the request's copy wiped, so the secret stays only in the
    // caller's answer.
    request->answer.clear();
    return true;
}

void QtPamConversation::close() {
    std::deque<std::shared_ptr<Request>> waiting;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        waiting.swap(queue_);
    }
    // current_ is only touched on the GUI thread, so it needs no lock.
    if (current_) {
        waiting.push_front(std::move(current_));
        current_.reset();
    }
    if (dialog_) {
        // Answered above: the dialog's own finish must not answer again. Hidden, not deleted: the window
        // or the destructor deletes it, once no event about it is pending.
        dialog_->disconnect(this);
        dialog_->hide();
        dialog_->clearAnswer();
    }
    for (const auto& request : waiting)
        finish(*request, false, true);
}

void QtPamConversation::finish(Request& request, bool accepted, bool systemCancel) {
    std::lock_guard lock(request.mutex);
    request.done = true;
    request.accepted = accepted;
    request.systemCancel = systemCancel;
    request.answered.notify_all();
}

void QtPamConversation::showNext() {
    // One question at a time: later ones wait in the queue until the finished handler posts
    // showNext() again.
    if (current_)
        return;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return;
        current_ = queue_.front();
        queue_.pop_front();
    }
    PamPromptDialog& prompt = dialog();
    prompt.setPrompt(current_->prompt);
    prompt.open();
    emit promptShown();
}

PamPromptDialog& QtPamConversation::dialog() {
    if (!dialog_) {
        dialog_ = makeOwned<PamPromptDialog>(window_.data());
        // Closing must only hide the dialog, since the one dialog is reused for every question.
        dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(dialog_, &QDialog::finished, this, [this](int result) {
            const auto request = std::move(current_);
            current_.reset();
            // The request is null when no question was open; then nothing is finished.
            const bool accepted = request && result == QDialog::Accepted;
            if (accepted) {
                std::lock_guard lock(request->mutex);
                dialog_->takeAnswer(request->answer);
            } else {
                // Nothing typed stays in the kept dialog.
                dialog_->clearAnswer();
            }
            if (request)
                finish(*request, accepted, false);
            // A turn later: a close that reopened the dialog inside itself would be refused, and a quit
            // closing every window with it.
            QMetaObject::invokeMethod(
                this, [this] { showNext(); }, Qt::QueuedConnection);
        });
    } else if (dialog_->parentWidget() != window_) {
        // After the window changed, the dialog moves to the new one, keeping its flags, and its
        // modality follows: window-modal on a window, application-modal with none.
        dialog_->setParent(window_, dialog_->windowFlags());
        dialog_->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    }
    return *dialog_;
}

} // namespace quorvel
