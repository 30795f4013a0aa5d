#include "app/auth/PamPromptDialog.hpp"

#include "app/clipboard/SensitiveMimeData.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "core/auth/SecretText.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {

// clear() is an edit the field can undo: Ctrl+Z at a later question would bring the last answer back, in
// clear text when that question echoes. setText() starts the field over with no undo history; the typed
// text it lets go of is overwritten here.
void forget(QLineEdit& field) {
    QString typed = field.text();
    field.setText(QString());
    wipe(typed);
}

} // namespace

PamPromptDialog::PamPromptDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("pamPromptDialog");
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));

    reason_ = makeOwned<QLabel>(static_cast<QWidget*>(this));
    reason_->setObjectName("pamReason");
    reason_->setTextFormat(Qt::PlainText);
    reason_->setWordWrap(true);
    layout->addWidget(reason_);

    auto* form = addNestedLayout<QFormLayout>(layout);
    label_ = makeOwned<QLabel>(static_cast<QWidget*>(this));
    label_->setObjectName("pamPromptLabel");
    label_->setTextFormat(Qt::PlainText);
    field_ = makeOwned<QLineEdit>(static_cast<QWidget*>(this));
    field_->setObjectName("pamAnswer");
    field_->setEchoMode(QLineEdit::Password);
    label_->setBuddy(field_);
    form->addRow(label_, field_);

    auto* buttons = makeOwned<QDialogButtonBox>(static_cast<QWidget*>(this));
    buttons->setObjectName("pamButtons");
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("pamOk");
    ok->setDefault(true);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel_->setObjectName("pamCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    field_->setFocus();
}

void PamPromptDialog::setPrompt(const PamPrompt& prompt) {
    reason_->setText(QString::fromStdString(prompt.reason));
    label_->setText(QString::fromStdString(prompt.label));
    forget(*field_);
    field_->setEchoMode(prompt.echo ? QLineEdit::Normal : QLineEdit::Password);
    cancel_->setText(QString::fromStdString(prompt.cancelTitle));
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
    forget(*field_);
}

void PamPromptDialog::clearAnswer() {
    forget(*field_);
}

void PamPromptDialog::answer(const QString& text) {
    field_->setText(text);
    accept();
}

void PamPromptDialog::cancel() {
    reject();
}

} // namespace quorvel
