/*
 * Builds the rename sheet, which turns every user action into a signal and never closes itself.
 * Each keystroke in the field emits nameEdited as a std::string, "Cancel" and reject() emit
 * cancelRequested, and "Rename" emits renameRequested. render() pushes the stored name back in and
 * enables "Rename" only for a non-blank name, so the field and button always follow the caller's
 * state.
 */
#include "app/window/RenameVaultDialog.hpp"

#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "core/support/Text.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

RenameVaultDialog::RenameVaultDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("renameVaultDialog");
    setWindowTitle(tr("Rename Vault"));
    // Window-modal, so it blocks the window it is opened on rather than every window of the
    // program.
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    layout->setSpacing(12);
    layout->setContentsMargins(20, 18, 20, 16);
    auto* title = makeOwned<QLabel>(static_cast<QWidget*>(this), tr("Rename Vault"));
    title->setObjectName("renameVaultTitle");
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* message = makeOwned<QLabel>(
        static_cast<QWidget*>(this),
        tr("Change the display name shown in Quorvel. This does not rename the project folder."));
    message->setObjectName("renameVaultMessage");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    name_ = makeOwned<QLineEdit>(static_cast<QWidget*>(this));
    name_->setObjectName("renameVaultField");
    name_->setPlaceholderText(tr("Vault name"));
    name_->setAccessibleName(tr("Vault name"));
    layout->addWidget(name_);

    auto* buttons = addNestedLayout<QHBoxLayout>(layout);
    buttons->addStretch(1);
    cancel_ = makeOwned<QPushButton>(static_cast<QWidget*>(this), tr("Cancel"));
    cancel_->setObjectName("renameVaultCancelButton");
    // With auto-default off, Cancel does not take over Return when it gets the focus; Return stays
    // with Rename.
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    rename_ = makeOwned<QPushButton>(static_cast<QWidget*>(this), tr("Rename"));
    rename_->setObjectName("renameVaultButton");
    // Return renames, but only while the button is enabled.
    rename_->setDefault(true);
    buttons->addWidget(rename_);
    setMinimumWidth(380);

    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit nameEdited(qtText::toStdString(text)); });
    connect(cancel_, &QPushButton::clicked, this, &RenameVaultDialog::cancelRequested);
    connect(rename_, &QPushButton::clicked, this, [this] {
        if (rename_->isEnabled())
            emit renameRequested();
    });
}

void RenameVaultDialog::render(const std::string& name) {
    const QString text = qtText::toQString(name);
    // Setting the text only on a difference keeps the cursor and selection where the user left
    // them when the render echoes their own edit; setText does not emit textEdited, so this never
    // loops back into nameEdited.
    if (name_->text() != text)
        name_->setText(text);
    rename_->setEnabled(!text::isBlank(name));
}

void RenameVaultDialog::reject() {
    emit cancelRequested();
}

} // namespace quorvel
