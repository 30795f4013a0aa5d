#pragma once

#include "app/window/composers/TextBinding.hpp"

#include <QGroupBox>
#include <memory>

class QLineEdit;
class QPushButton;

namespace quorvel {

class PaneContext;
struct ComposerState;
struct ConfirmationsState;

// The "Edit" box of the selected variable: its key, value and scope, put back by "Reset", stored by
// "Save" and removed, after the window's confirmation, by "Remove". It keeps no state of its own: the
// fields are the window's edit texts, which follow the selected variable.
class EditVariableBox : public QGroupBox {
    Q_OBJECT

public:
    EditVariableBox(PaneContext& window, ComposerState& composer, ConfirmationsState& confirmations,
                    QWidget* parent = nullptr);
    ~EditVariableBox() override;

    void render();
    // The box comes into view and its key field takes the keyboard.
    void focusFirstField();
    void reset();
    void remove();
    void save();

private:
    PaneContext& window_;
    ComposerState& composer_;
    ConfirmationsState& confirmations_;
    QLineEdit* key_ = nullptr;
    QLineEdit* value_ = nullptr;
    QLineEdit* scope_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* save_ = nullptr;
    std::unique_ptr<TextBinding> keyBinding_;
    std::unique_ptr<TextBinding> valueBinding_;
    std::unique_ptr<TextBinding> scopeBinding_;
};

} // namespace quorvel
