#include "app/auth/QtPamConversation.hpp"

#include "app/auth/PamPromptDialog.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace quorvel {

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

QtPamConversation::QtPamConversation(QObject* parent) : QObject(parent) {
    // Keyboard focus on a window the prompt blocks is lost typing. Qt's X11 back end even puts it there
    // itself: a sheet open under a new prompt hands its focus to the main window.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (blocks(focused))
            dialog_->takeFocus();
    });
}

bool QtPamConversation::blocks(const QWindow* focused) const {
    if (!focused || !dialog_ || !dialog_->isVisible() || !window_)
        return false;
    // A modal window opened over the prompt blocks the prompt in turn: that one keeps the keyboard.
    const QWindow* prompt = dialog_->windowHandle();
    if (focused == prompt || QGuiApplication::modalWindow() != prompt)
        return false;
    const QWindow* owner = window_->window()->windowHandle();
    for (const QWindow* shown = focused; shown; shown = shown->transientParent()) {
        if (shown == owner)
            return true;
    }
    return false;
}

QtPamConversation::~QtPamConversation() {
    close();
}

void QtPamConversation::setWindow(QWidget* window) {
    window_ = window;
}

bool QtPamConversation::ask(const PamPrompt& prompt, SecretText& answer) {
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
    request->answered.wait(lock, [&] { return request->done; });
    if (request->systemCancel)
        throw DeviceAuthError(DeviceAuthError::Code::systemCancel);
    if (!request->accepted)
        return false;
    answer.assign(request->answer.view());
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
    if (current_) {
        waiting.push_front(std::move(current_));
        current_.reset();
    }
    if (dialog_) {
        // Answered above: the dialog's own finish must not answer again.
        dialog_->disconnect(this);
        dialog_->close();
        dialog_->deleteLater();
        dialog_ = nullptr;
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
    if (current_)
        return;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return;
        current_ = queue_.front();
        queue_.pop_front();
    }
    // Owned by its parent window, or by the deleteLater below when there is none.
    dialog_ = makeOwned<PamPromptDialog>(window_.data(), current_->prompt);
    dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(dialog_, &QDialog::finished, this, [this](int result) {
        const auto request = std::move(current_);
        current_.reset();
        PamPromptDialog* dialog = dialog_;
        dialog_ = nullptr;
        if (request) {
            const bool accepted = result == QDialog::Accepted;
            if (accepted) {
                std::lock_guard lock(request->mutex);
                dialog->takeAnswer(request->answer);
            }
            finish(*request, accepted, false);
        }
        if (dialog)
            dialog->deleteLater();
        showNext();
    });
    dialog_->open();
    emit promptShown();
}

} // namespace quorvel
