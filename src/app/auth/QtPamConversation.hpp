#pragma once

#include "app/auth/PamPromptDialog.hpp"
#include "platform/linux/PamConversation.hpp"

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QWidget;

namespace quorvel {

// The authentication module's questions as window-modal dialogs on the GUI thread, one at a time and in
// the order they came. ask() is called on the authentication worker and waits there for the answer.
// Lives on the GUI thread; ask() is the only member called from elsewhere.
class QtPamConversation final : public QObject, public PamConversation {
    Q_OBJECT

public:
    explicit QtPamConversation(QObject* parent = nullptr);
    ~QtPamConversation() override;

    // The window the dialogs are modal on.
    void setWindow(QWidget* window);

    bool ask(const PamPrompt& prompt, SecretText& answer) override;

    // At quit: closes the open dialog and answers it, every waiting question and every later one with a
    // system cancel, so that the workers can end.
    void close();

    // Test seam: the dialog while it asks a question, else null.
    PamPromptDialog* currentDialog() const { return current_ ? dialog_.data() : nullptr; }

signals:
    // A dialog was opened (currentDialog() holds it).
    void promptShown();

private:
    struct Request;

    void showNext();
    // The one dialog, made at the first question, on the window's side.
    PamPromptDialog& dialog();
    static void finish(Request& request, bool accepted, bool systemCancel);

    QPointer<QWidget> window_;
    // Kept, hidden, between questions: owned by the window, or by this conversation while it has none.
    QPointer<PamPromptDialog> dialog_;
    std::shared_ptr<Request> current_;

    std::mutex mutex_; // guards the queue and the closing flag
    std::deque<std::shared_ptr<Request>> queue_;
    bool closing_ = false;
};

} // namespace quorvel
