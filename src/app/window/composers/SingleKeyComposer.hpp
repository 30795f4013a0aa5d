#pragma once

#include "app/widgets/Style.hpp"
#include "app/window/composers/TextBinding.hpp"

#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;

namespace quorvel {

class WindowContext;
struct ComposerState;

// One key, one value and "Save": hands the trimmed key, the value as typed and the bar's scope to the view
// model, and empties both fields once the variable is stored. Return in the fields does not save.
class SingleKeyComposer : public QWidget {
    Q_OBJECT

public:
    explicit SingleKeyComposer(WindowContext& window, ComposerState& state, QWidget* parent = nullptr);
    ~SingleKeyComposer() override;

    void render();
    void save();
    void restyle();

private:
    WindowContext& window_;
    ComposerState& composer_;
    style::ThemedStyles styles_;
    QLineEdit* key_ = nullptr;
    QLineEdit* value_ = nullptr;
    QPushButton* save_ = nullptr;
    std::unique_ptr<TextBinding> keyBinding_;
    std::unique_ptr<TextBinding> valueBinding_;
};

} // namespace quorvel
