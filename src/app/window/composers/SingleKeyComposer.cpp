#include "app/window/composers/SingleKeyComposer.hpp"

#include "app/viewmodel/AppModel.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/WindowContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "app/window/composers/ValueField.hpp"
#include "core/support/Text.hpp"
#include "core/support/WipedString.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A caption above a field, 5 apart: the caller adds the field, made under the column, to its layout.
QWidget* fieldStack(QWidget* parent, style::ThemedStyles& styles, const QString& label) {
    auto* column = makeOwned<QWidget>(parent);
    auto* layout = makeOwned<QVBoxLayout>(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(sheetChrome::caption(styles, column, label));
    return column;
}

} // namespace

SingleKeyComposer::SingleKeyComposer(WindowContext& window, ComposerState& state, QWidget* parent)
    : QWidget(parent), window_(window), composer_(state) {
    setObjectName("singleVariableComposer");
    auto* row = makeOwned<QHBoxLayout>(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignBottom);

    QWidget* keyColumn = fieldStack(this, styles_, tr("Key"));
    key_ = makeOwned<QLineEdit>(keyColumn);
    key_->setObjectName("newKeyField");
    key_->setAccessibleName(tr("Key"));
    key_->setPlaceholderText(QStringLiteral("SERVICE_API_KEY"));
    key_->setFont(style::font(style::Font::body, QFont::Normal, true));
    keyColumn->layout()->addWidget(key_);
    row->addWidget(keyColumn, 1, Qt::AlignBottom);

    QWidget* valueColumn = fieldStack(this, styles_, tr("Value"));
    value_ = makeOwned<QLineEdit>(valueColumn);
    value_->setObjectName("newValueField");
    value_->setAccessibleName(tr("Value"));
    value_->setPlaceholderText(tr("secret value"));
    valueField::prepare(*value_);
    valueColumn->layout()->addWidget(value_);
    row->addWidget(valueColumn, 1, Qt::AlignBottom);

    save_ = sheetChrome::prominentButton(this, tr("Save"), "key.fill");
    save_->setObjectName("saveSingleButton");
    save_->setMinimumWidth(86);
    row->addWidget(save_, 0, Qt::AlignBottom);

    keyBinding_ = std::make_unique<TextBinding>(window_, *key_, composer_.newKey);
    valueBinding_ = std::make_unique<TextBinding>(window_, *value_, composer_.newValue);
    connect(save_, &QPushButton::clicked, this, &SingleKeyComposer::save);
}

SingleKeyComposer::~SingleKeyComposer() = default;

void SingleKeyComposer::render() {
    keyBinding_->render();
    valueBinding_->render();
    const bool blank = text::isBlank(composer_.newKey);
    save_->setEnabled(!blank && !window_.model().isWorking());
}

void SingleKeyComposer::save() {
    ComposerState& state = composer_;
    std::string key(text::trimWhitespaceAndNewlines(state.newKey));
    if (key.empty() || window_.model().isWorking())
        return;
    // Save is disabled while the save runs; with the keyboard on it, Qt would hand the keyboard to the next
    // control in the window, out of the form.
    if (save_->hasFocus())
        key_->setFocus(Qt::OtherFocusReason);
    std::string scope = composer::normalizedScope(state.newScope);
    QFuture<bool> saved =
        window_.model().setVariable(std::move(key), std::string(state.newValue), std::move(scope));
    render();
    window_.requestRender();
    // The fields keep what was typed until the save has landed: a refusal, a cancelled prompt or a failure
    // leaves it to mend or try again. A field typed into since then keeps the new text. The texts at the
    // press are kept for that, the value wiped when it goes.
    onGuiThread(this, std::move(saved),
                [this, pressedKey = state.newKey,
                 pressedValue = WipedString(std::string(state.newValue))](bool stored) {
                    if (!stored)
                        return;
                    if (composer_.newKey == pressedKey)
                        composer_.newKey.clear();
                    if (composer_.newValue == pressedValue.str())
                        wipe(composer_.newValue);
                    window_.requestRender();
                });
}

void SingleKeyComposer::restyle() {
    styles_.apply();
    sheetChrome::restyleProminent(save_);
}

} // namespace quorvel
