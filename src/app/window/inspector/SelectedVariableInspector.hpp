#pragma once

#include "app/widgets/DetailRow.hpp"
#include "app/widgets/Style.hpp"
#include "core/model/EnvVariable.hpp"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace quorvel {

class DateText;
class EditVariableBox;
class FittedLabel;
class PaneContext;
class WindowContext;
struct ComposerState;
struct ConfirmationsState;
struct HoverState;

// The selected variable: a badge of its first character, the whole key, a card of "Key", "Value", "Scope"
// and "Modified", and "Edit Key" or, in edit mode, the edit box. "Key" and "Value" copy when clicked and
// say so in place for 1.2 seconds; the value is only ever shown masked.
class SelectedVariableInspector : public QWidget {
    Q_OBJECT

public:
    SelectedVariableInspector(PaneContext& window, ComposerState& composer, ConfirmationsState& confirmations,
                              HoverState& hover, std::shared_ptr<const DateText> dates,
                              QWidget* parent = nullptr);
    ~SelectedVariableInspector() override;

    // Shows `variable` (a copy: the actions use it).
    void render(const EnvVariable& variable);
    void restyle();
    EditVariableBox& editBox() const { return *editBox_; }

private:
    void copyKey();
    void copyValue();
    // The variable shown, looked up at a press rather than copied: a copy would hold its value once more.
    const EnvVariable* shownVariable() const;
    void hover(DetailRow* row, bool inside);

    PaneContext& window_;
    ComposerState& composer_;
    HoverState& hover_;
    std::shared_ptr<const DateText> dates_;
    style::ThemedStyles styles_;
    Uuid shownID_;
    QLabel* badge_ = nullptr;
    FittedLabel* key_ = nullptr;
    DetailRow* keyRow_ = nullptr;
    DetailRow* valueRow_ = nullptr;
    DetailRow* scopeRow_ = nullptr;
    DetailRow* modifiedRow_ = nullptr;
    QPushButton* editKey_ = nullptr;
    EditVariableBox* editBox_ = nullptr;
    // "Edit Key" was pressed: the box takes the keyboard once a render has shown it.
    bool focusEditBox_ = false;
};

// Sets the copied marker to `row` and clears it 1.2 seconds later, unless another row took it meanwhile.
void showDetailCopiedFeedback(PaneContext& window, HoverState& hover, const std::string& row);

// Keeps the window's hover marker on `row` while the pointer is inside it.
void trackDetailHover(WindowContext& window, HoverState& hover, const DetailRow& row, bool inside);

// A card of detail rows with thin lines between them, panel fill, radius 12, separator outline.
QWidget* detailCard(QWidget* parent, style::ThemedStyles& styles, std::initializer_list<DetailRow*> rows);

} // namespace quorvel
