#include "app/window/RenameVaultDialog.hpp"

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
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->setSpacing(12);
    layout->setContentsMargins(20, 18, 20, 16);
    auto title = std::make_unique<QLabel>(tr("Rename Vault"));
    title->setObjectName("renameVaultTitle");
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title.release());
    auto message = std::make_unique<QLabel>(
        tr("Change the display name shown in Quorvel. This does not rename the project folder."));
    message->setObjectName("renameVaultMessage");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message.release());
    auto name = std::make_unique<QLineEdit>();
    name->setObjectName("renameVaultField");
    name->setPlaceholderText(tr("Vault name"));
    name_ = name.get();
    layout->addWidget(name.release());

    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    auto cancel = std::make_unique<QPushButton>(tr("Cancel"));
    cancel->setObjectName("renameVaultCancelButton");
    cancel->setAutoDefault(false);
    cancel_ = cancel.get();
    buttons->addWidget(cancel.release());
    auto rename = std::make_unique<QPushButton>(tr("Rename"));
    rename->setObjectName("renameVaultButton");
    // Return renames, but only while the button is enabled.
    rename->setDefault(true);
    rename_ = rename.get();
    buttons->addWidget(rename.release());
    layout->addLayout(buttons.release());
    setLayout(layout.release());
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
    if (name_->text() != text)
        name_->setText(text);
    rename_->setEnabled(!text::trimWhitespaceAndNewlines(name).empty());
}

void RenameVaultDialog::reject() {
    emit cancelRequested();
}

} // namespace quorvel
