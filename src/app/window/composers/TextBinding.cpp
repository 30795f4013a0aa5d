#include "app/window/composers/TextBinding.hpp"

#include "app/widgets/QtText.hpp"
#include "app/window/MainWindow.hpp"

#include <QLineEdit>
#include <QSignalBlocker>

namespace quorvel {

TextBinding::TextBinding(MainWindow& window, QLineEdit& field, std::string WindowState::*text)
    : window_(window), field_(field), text_(text) {
    QObject::connect(&field_, &QLineEdit::textEdited, &field_, [this](const QString& edited) {
        shown_ = qtText::toStdString(edited);
        window_.windowState().*text_ = shown_;
        window_.scheduleRender();
    });
    render();
}

void TextBinding::render() {
    const std::string& current = window_.windowState().*text_;
    if (current == shown_ && qtText::toStdString(field_.text()) == current)
        return;
    shown_ = current;
    const QSignalBlocker blocker(&field_);
    field_.setText(qtText::toQString(current));
}

} // namespace quorvel
