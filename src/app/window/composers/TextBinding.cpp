#include "app/window/composers/TextBinding.hpp"

#include "app/clipboard/SensitiveMimeData.hpp"
#include "app/widgets/QtText.hpp"
#include "app/window/WindowContext.hpp"

#include <QLineEdit>
#include <QSignalBlocker>

namespace quorvel {

namespace {

// The replaced text may be a value: once the field lets go of it, this holds its buffer alone and
// overwrites it.
void replaceWiped(QLineEdit& field, const QString& text) {
    QString replaced = field.text();
    {
        const QSignalBlocker blocker(&field);
        field.setText(text);
    }
    wipe(replaced);
}

} // namespace

TextBinding::TextBinding(WindowContext& context, QLineEdit& field, std::string& text, bool* edited)
    : context_(context), field_(field), text_(text), edited_(edited) {
    QObject::connect(&field_, &QLineEdit::textEdited, &field_, [this](const QString& edited) {
        text_ = qtText::toStdString(edited);
        if (edited_ != nullptr)
            *edited_ = true;
        context_.requestRender();
    });
    render();
}

void TextBinding::render() {
    // Compared with the field in place, with no copy of its own: the text may be a value, and a copy of it
    // would not be wiped.
    if (QAnyStringView::equal(field_.text(), QUtf8StringView(text_)))
        return;
    replaceWiped(field_, qtText::toQString(text_));
}

void TextBinding::empty() {
    if (!field_.text().isEmpty())
        replaceWiped(field_, QString());
}

} // namespace quorvel
