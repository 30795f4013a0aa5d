#pragma once

#include "platform/linux/PamConversation.hpp"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class SecretText;

// One question of the authentication module: the reason as plain text, the module's prompt as the field's
// label, a hidden field unless the module allows echo, "OK" and the cancel button.
class PamPromptDialog : public QDialog {
    Q_OBJECT

public:
    explicit PamPromptDialog(const PamPrompt& prompt, QWidget* parent = nullptr);

    // Moves the typed text into `answer` and wipes the field.
    void takeAnswer(SecretText& answer);
    // Raises the prompt above the window's sheets and gives its field the keyboard.
    void takeFocus();

    // Test seams: what a person would type and press.
    void answer(const QString& text);
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* reason_ = nullptr;
    QLineEdit* field_ = nullptr;
};

} // namespace quorvel
