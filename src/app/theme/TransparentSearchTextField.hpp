#pragma once

#include "app/logic/SearchFocusField.hpp"

#include <QLineEdit>

namespace quorvel {

class FocusState;

// The borderless search box of the window's search and filter rows. User edits come out of
// textEdited() on every keystroke (QLineEdit's own signal, which programmatic changes do not emit);
// setBoundText() and setPlaceholder() write only what differs, so the cursor never jumps. Return, Escape
// and Tab keep QLineEdit's standard behaviour. The field takes the focus one event-loop turn after
// `focusState` names it, and keeps `focusState` in step with its own focus.
class TransparentSearchTextField : public QLineEdit {
    Q_OBJECT

public:
    TransparentSearchTextField(SearchFocusField focusField, FocusState& focusState,
                               QWidget* parent = nullptr);

    SearchFocusField focusField() const { return focusField_; }

    void setBoundText(const QString& text);
    void setPlaceholder(const QString& placeholder);

    // Takes the focus on the next turn if the focus state names this field and it has no focus yet.
    // Called on every change of the focus state; the window calls it again after showing a hidden field.
    void followFocusState();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    SearchFocusField focusField_;
    FocusState& focusState_;
};

} // namespace quorvel
