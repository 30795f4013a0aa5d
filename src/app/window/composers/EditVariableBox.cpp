#include "app/window/composers/EditVariableBox.hpp"

#include "app/viewmodel/AppModel.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Scrolling.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "app/window/composers/ValueField.hpp"
#include "core/support/Text.hpp"
#include "core/support/WipedString.hpp"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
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
    // Each field beside a label that is its buddy: without one, a screen reader names all three after the
    // box ("Edit").
    auto* fields = addNestedLayout<QFormLayout>(form);
    fields->setSpacing(10);
    const auto field = [&](const char* name, const QString& caption, const QString& placeholder) {
        auto* edit = makeOwned<QLineEdit>(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(caption);
        auto* label = sheetChrome::plainLabel(this, caption);
        label->setBuddy(edit);
        fields->addRow(label, edit);
        return edit;
    };
    key_ = field("editKeyField", tr("Key"), QStringLiteral("KEY"));
    key_->setFont(style::font(style::Font::body, QFont::Normal, true));
    value_ = field("editValueField", tr("Value"), QStringLiteral("value"));
    valueField::prepare(*value_);
    scope_ = field("editScopeField", tr("Scope"), QStringLiteral("scope"));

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

    keyBinding_ = std::make_unique<TextBinding>(window_, *key_, composer_.editKey, &composer_.editEdited.key);
    valueBinding_ =
        std::make_unique<TextBinding>(window_, *value_, composer_.editValue, &composer_.editEdited.value);
    scopeBinding_ =
        std::make_unique<TextBinding>(window_, *scope_, composer_.editScope, &composer_.editEdited.scope);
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
    const bool canSave = !text::isBlank(composer_.editKey) && !window_.model().isWorking();
    // A Save pressed from the keyboard is disabled while it runs: the keys stay in the box rather than
    // go on along the window's Tab chain, into the sidebar.
    if (!canSave && window()->focusWidget() == save_ && key_->isVisible())
        key_->setFocus(Qt::OtherFocusReason);
    save_->setEnabled(canSave);
}

void EditVariableBox::focusFirstField() {
    // The box just opened comes into view as a whole (its top part when the view is lower), not just the
    // field: its title, fields and Save belong together.
    scrolling::reveal(*this);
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
    const EnvVariable* variable = window_.selectedVariable();
    if (variable == nullptr)
        return;
    // Key, value, scope and the selected variable are all taken now, at the press: a later turn could
    // find the value put back by a job that ended in between.
    std::string scope = composer::normalizedScope(composer_.editScope);
    QFuture<void> saved = window_.model().updateSelectedVariable(key, composer_.editValue, scope);
    // When it lands, a field still as it was at the press shows what was stored of it (the key trimmed,
    // the default scope); one typed into since stays. The texts at the press are kept for that.
    onGuiThread(this, std::move(saved),
                [this, id = variable->id, key = std::move(key), scope = std::move(scope),
                 pressedKey = composer_.editKey, pressedValue = WipedString(std::string(composer_.editValue)),
                 pressedScope = composer_.editScope] {
                    const EnvVariable* stored = window_.selectedVariable();
                    // Only a save that landed: a refused one leaves the fields as typed.
                    if (stored == nullptr || stored->id != id || composer_.editVariableID != id ||
                        stored->key != key || stored->value != pressedValue.str() || stored->scope != scope)
                        return;
                    ComposerState& c = composer_;
                    c.editEdited.key = c.editEdited.key && c.editKey != pressedKey;
                    c.editEdited.value = c.editEdited.value && c.editValue != pressedValue.str();
                    c.editEdited.scope = c.editEdited.scope && c.editScope != pressedScope;
                    composer::followStored(c.editKey, c.editEdited.key, stored->key);
                    composer::followStored(c.editValue, c.editEdited.value, stored->value);
                    composer::followStored(c.editScope, c.editEdited.scope, stored->scope);
                    window_.requestRender();
                });
}

} // namespace quorvel
