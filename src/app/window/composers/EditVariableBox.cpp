#include "app/window/composers/EditVariableBox.hpp"

#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "core/support/Text.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

EditVariableBox::EditVariableBox(PaneContext& window, ComposerState& composer,
                                 ConfirmationsState& confirmations, QWidget* parent)
    : QGroupBox(tr("Edit"), parent), window_(window), composer_(composer), confirmations_(confirmations) {
    setObjectName("editVariableBox");
    auto* form = makeOwned<QVBoxLayout>(this);
    form->setSpacing(10);
    const auto field = [&](const char* name, const QString& placeholder) {
        auto* edit = makeOwned<QLineEdit>(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        form->addWidget(edit);
        return edit;
    };
    key_ = field("editKeyField", QStringLiteral("KEY"));
    key_->setFont(style::font(style::Font::body, QFont::Normal, true));
    value_ = field("editValueField", QStringLiteral("value"));
    value_->setEchoMode(QLineEdit::Password);
    scope_ = field("editScopeField", QStringLiteral("scope"));

    auto* buttons = addNestedLayout<QHBoxLayout>(form);
    reset_ = sheetChrome::plainButton(this, tr("Reset"), "arrow.counterclockwise");
    reset_->setObjectName("resetButton");
    buttons->addWidget(reset_);
    remove_ = sheetChrome::plainButton(this, tr("Remove"), "trash");
    remove_->setObjectName("removeButton");
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    save_ = sheetChrome::plainButton(this, tr("Save"), "checkmark");
    save_->setObjectName("saveEditButton");
    buttons->addWidget(save_);

    keyBinding_ = std::make_unique<TextBinding>(window_, *key_, composer_.editKey);
    valueBinding_ = std::make_unique<TextBinding>(window_, *value_, composer_.editValue);
    scopeBinding_ = std::make_unique<TextBinding>(window_, *scope_, composer_.editScope);
    connect(reset_, &QPushButton::clicked, this, &EditVariableBox::reset);
    connect(remove_, &QPushButton::clicked, this, &EditVariableBox::remove);
    connect(save_, &QPushButton::clicked, this, &EditVariableBox::save);
}

EditVariableBox::~EditVariableBox() = default;

void EditVariableBox::render() {
    keyBinding_->render();
    // The value only while the box is open: closed, the field would hold the selected variable's value
    // in a string of its own, beyond the clipboard's clear and any other wipe.
    if (composer_.showEditControls)
        valueBinding_->render();
    else
        valueBinding_->empty();
    scopeBinding_->render();
    remove_->setEnabled(window_.selectedVariable() != nullptr);
    save_->setEnabled(!text::isBlank(composer_.editKey) && !window_.model().isWorking());
}

void EditVariableBox::focusFirstField() {
    key_->setFocus(Qt::OtherFocusReason);
}

void EditVariableBox::reset() {
    window_.syncEditor();
    render();
}

void EditVariableBox::remove() {
    if (const EnvVariable* variable = window_.selectedVariable()) {
        confirmations_.variablePendingDelete = PendingVariable{variable->id, variable->key};
        window_.requestRender();
    }
}

void EditVariableBox::save() {
    std::string key(text::trimWhitespaceAndNewlines(composer_.editKey));
    if (key.empty() || window_.model().isWorking())
        return;
    // Key, value, scope and the selected variable are all taken now, at the press: a later turn could
    // find the value put back by a job that ended in between.
    window_.model().updateSelectedVariable(std::move(key), composer_.editValue,
                                           composer::normalizedScope(composer_.editScope));
}

} // namespace quorvel
