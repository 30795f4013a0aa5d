#include "app/theme/TransparentSearchTextField.hpp"

#include "app/theme/FocusState.hpp"

#include <QFocusEvent>
#include <QTimer>

namespace quorvel {

TransparentSearchTextField::TransparentSearchTextField(SearchFocusField focusField, FocusState& focusState,
                                                       QWidget* parent)
    : QLineEdit(parent), focusField_(focusField), focusState_(focusState) {
    setFrame(false);
    // Only the background is the field's own; text and placeholder colours follow the application palette.
    // A style sheet, not the palette: under a parent that has a style sheet, a transparent Base is still
    // painted opaque.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    setAutoFillBackground(false);
    // Low horizontal hugging: the field takes the width its row leaves.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(40);
    connect(&focusState_, &FocusState::changed, this, &TransparentSearchTextField::followFocusState);
}

void TransparentSearchTextField::setBoundText(const QString& text) {
    if (this->text() != text)
        setText(text);
}

void TransparentSearchTextField::setPlaceholder(const QString& placeholder) {
    if (placeholderText() == placeholder)
        return;
    setPlaceholderText(placeholder);
    // A screen reader hears the field by what it searches, as the placeholder says it.
    QString name = placeholder;
    if (name.endsWith(QStringLiteral("...")))
        name.chop(3);
    setAccessibleName(name);
}

void TransparentSearchTextField::followFocusState() {
    if (focusState_.field() != focusField_)
        return;
    // Still named when the turn comes: the focus may have moved on meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (focusState_.field() == focusField_ && !hasFocus() && isVisible())
            setFocus(Qt::ShortcutFocusReason);
    });
}

void TransparentSearchTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (focusState_.field() != focusField_)
        focusState_.setField(focusField_);
}

void TransparentSearchTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a menu is no end of editing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    focusState_.release(focusField_);
}

} // namespace quorvel
