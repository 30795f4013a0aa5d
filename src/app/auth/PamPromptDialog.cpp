#include "app/auth/PamPromptDialog.hpp"

#include "core/auth/SecretText.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

PamPromptDialog::PamPromptDialog(const PamPrompt& prompt, QWidget* parent) : QDialog(parent) {
    setObjectName("pamPromptDialog");
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    auto layout = std::make_unique<QVBoxLayout>();

    auto reason = std::make_unique<QLabel>(QString::fromStdString(prompt.reason));
    reason->setObjectName("pamReason");
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    reason_ = reason.get();
    layout->addWidget(reason.release());

    auto form = std::make_unique<QFormLayout>();
    auto field = std::make_unique<QLineEdit>();
    field->setObjectName("pamAnswer");
    field->setEchoMode(prompt.echo ? QLineEdit::Normal : QLineEdit::Password);
    field_ = field.get();
    auto label = std::make_unique<QLabel>(QString::fromStdString(prompt.label));
    label->setObjectName("pamPromptLabel");
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(field_);
    form->addRow(label.release(), field.release());
    layout->addLayout(form.release());

    auto buttons = std::make_unique<QDialogButtonBox>();
    buttons->setObjectName("pamButtons");
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("pamOk");
    ok->setDefault(true);
    QPushButton* cancelButton =
        buttons->addButton(QString::fromStdString(prompt.cancelTitle), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName("pamCancel");
    connect(buttons.get(), &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons.get(), &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons.release());

    setLayout(layout.release());
    field_->setFocus();
}

void PamPromptDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    takeFocus();
}

void PamPromptDialog::takeFocus() {
    // A sheet opened in the same turn, such as the welcome sheet at first start, would otherwise keep the
    // keyboard and the typed password would go nowhere.
    raise();
    activateWindow();
    field_->setFocus(Qt::ActiveWindowFocusReason);
}

void PamPromptDialog::takeAnswer(SecretText& answer) {
    QByteArray bytes = field_->text().toUtf8();
    answer.assign(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::fill(bytes.begin(), bytes.end(), '\0');
    field_->clear();
}

void PamPromptDialog::answer(const QString& text) {
    field_->setText(text);
    accept();
}

void PamPromptDialog::cancel() {
    reject();
}

} // namespace quorvel
