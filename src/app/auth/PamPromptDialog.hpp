#pragma once

#include "platform/linux/PamConversation.hpp"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class SecretText;

// A question of the authentication module: the reason as plain text, the module's prompt as the field's
// label, a hidden field unless the module allows echo, "OK" and the cancel button. One dialog serves every
// question of the program's life, hidden in between: an accessibility client may still ask about a closed
// dialog after Qt has moved on, so it is never deleted while the program runs.
class PamPromptDialog : public QDialog {
    Q_OBJECT

public:
    explicit PamPromptDialog(QWidget* parent = nullptr);

    // Shows this question's texts in place of the last one's, with an empty field.
    void setPrompt(const PamPrompt& prompt);

    // Moves the typed text into `answer` and wipes the field.
    void takeAnswer(SecretText& answer);
    // Empties the field, as after a cancel.
    void clearAnswer();
    // Raises the prompt above the window's sheets and gives its field the keyboard.
    void takeFocus();

    // Test seams: what a person would type and press.
    void answer(const QString& text);
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* reason_ = nullptr;
    QLabel* label_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quorvel
