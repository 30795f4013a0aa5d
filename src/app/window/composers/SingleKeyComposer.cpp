#include "app/window/composers/SingleKeyComposer.hpp"

#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/WindowContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "core/support/Text.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A caption above a field, 5 apart.
QWidget* fieldStack(QWidget* parent, style::ThemedStyles& styles, const QString& label, QWidget* content) {
    auto column = std::make_unique<QWidget>(parent);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto caption = std::make_unique<QLabel>(label);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(style::font(style::Font::caption, QFont::DemiBold));
    styles.sheet(caption.get(),
                 [] { return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::muted))); });
    layout->addWidget(caption.release());
    layout->addWidget(content);
    column->setLayout(layout.release());
    return column.release();
}

} // namespace

SingleKeyComposer::SingleKeyComposer(WindowContext& window, ComposerState& state, QWidget* parent)
    : QWidget(parent), window_(window), composer_(state) {
    setObjectName("singleVariableComposer");
    auto row = std::make_unique<QHBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignBottom);

    auto key = std::make_unique<QLineEdit>();
    key->setObjectName("newKeyField");
    key->setPlaceholderText(QStringLiteral("SERVICE_API_KEY"));
    key->setFont(style::font(style::Font::body, QFont::Normal, true));
    key_ = key.get();
    row->addWidget(fieldStack(this, styles_, tr("Key"), key.release()), 1, Qt::AlignBottom);

    auto value = std::make_unique<QLineEdit>();
    value->setObjectName("newValueField");
    value->setPlaceholderText(tr("secret value"));
    value->setEchoMode(QLineEdit::Password);
    value_ = value.get();
    row->addWidget(fieldStack(this, styles_, tr("Value"), value.release()), 1, Qt::AlignBottom);

    save_ = sheetChrome::prominentButton(this, tr("Save"), "key.fill");
    save_->setObjectName("saveSingleButton");
    save_->setMinimumWidth(86);
    row->addWidget(save_, 0, Qt::AlignBottom);
    setLayout(row.release());

    keyBinding_ = std::make_unique<TextBinding>(window_, *key_, composer_.newKey);
    valueBinding_ = std::make_unique<TextBinding>(window_, *value_, composer_.newValue);
    connect(save_, &QPushButton::clicked, this, &SingleKeyComposer::save);
}

SingleKeyComposer::~SingleKeyComposer() = default;

void SingleKeyComposer::render() {
    keyBinding_->render();
    valueBinding_->render();
    const bool blank = text::trimWhitespaceAndNewlines(composer_.newKey).empty();
    save_->setEnabled(!blank && !window_.model().isWorking());
}

void SingleKeyComposer::save() {
    ComposerState& state = composer_;
    std::string key(text::trimWhitespaceAndNewlines(state.newKey));
    if (key.empty() || window_.model().isWorking())
        return;
    std::string value = std::move(state.newValue);
    std::string scope = composer::normalizedScope(state.newScope);
    state.newKey.clear();
    state.newValue.clear();
    // Emptied before the save runs, whatever its outcome; the emptied key also disables Save.
    render();
    window_.requestRender();
    window_.model().setVariable(std::move(key), std::move(value), std::move(scope));
}

void SingleKeyComposer::restyle() {
    styles_.apply();
    sheetChrome::restyleProminent(save_);
}

} // namespace quorvel
