#include "app/window/composers/TextBinding.hpp"

#include "app/widgets/QtText.hpp"
#include "app/window/WindowContext.hpp"

#include <QLineEdit>
#include <QSignalBlocker>

namespace quorvel {

TextBinding::TextBinding(WindowContext& context, QLineEdit& field, std::string& text)
    : context_(context), field_(field), text_(text) {
    QObject::connect(&field_, &QLineEdit::textEdited, &field_, [this](const QString& edited) {
        shown_ = qtText::toStdString(edited);
        text_ = shown_;
        context_.requestRender();
    });
    render();
}

void TextBinding::render() {
    const std::string& current = text_;
    // Compared in place: the text may be a value, and a copy of it would not be wiped.
    if (current == shown_ && QAnyStringView::equal(field_.text(), QUtf8StringView(current)))
        return;
    shown_ = current;
    const QSignalBlocker blocker(&field_);
    field_.setText(qtText::toQString(current));
}

} // namespace quorvel
