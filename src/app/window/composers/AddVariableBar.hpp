#pragma once

#include "app/widgets/Style.hpp"
#include "app/window/composers/TextBinding.hpp"

#include <QWidget>
#include <memory>

class QBoxLayout;
class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class PaneContext;
struct ComposerState;
class PasteComposer;
class SingleKeyComposer;

// The bottom slot in edit mode: the mode picker, the scope both composers share, "Clear" and "Done", and
// below them the single-key or the paste composer. What is typed lives in the window's state and survives
// switching modes and leaving edit mode.
class AddVariableBar : public QWidget {
    Q_OBJECT

public:
    explicit AddVariableBar(PaneContext& window, ComposerState& state, QWidget* parent = nullptr);
    ~AddVariableBar() override;

    void render();
    // Its own colours and those of both composers, for the current appearance.
    void restyle();
    // As narrow as the mode picker or the scope row alone.
    QSize minimumSizeHint() const override;
    SingleKeyComposer& singleComposer() const { return *single_; }
    PasteComposer& pasteComposer() const { return *paste_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PaneContext& window_;
    ComposerState& composer_;
    style::ThemedStyles styles_;
    QBoxLayout* top_ = nullptr;
    QHBoxLayout* modeGroup_ = nullptr;
    QHBoxLayout* scopeGroup_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QLineEdit* scope_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* done_ = nullptr;
    QStackedWidget* composers_ = nullptr;
    SingleKeyComposer* single_ = nullptr;
    PasteComposer* paste_ = nullptr;
    std::unique_ptr<TextBinding> scopeBinding_;
};

} // namespace quorvel
