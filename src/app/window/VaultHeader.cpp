#include "app/window/VaultHeader.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/theme/TransparentSearchTextField.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/Style.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

VaultHeader::VaultHeader(FocusState& focus, QWidget* parent) : QWidget(parent) {
    setObjectName("vaultHeader");
    auto layout = std::make_unique<QHBoxLayout>();
    layout->setSpacing(14);
    layout->setContentsMargins(20, 14, 20, 14);

    auto block = std::make_unique<QWidget>();
    block->setObjectName("vaultTitleBlock");
    block->setMinimumWidth(180);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto blockLayout = std::make_unique<QVBoxLayout>();
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(3);
    auto title = std::make_unique<QLabel>();
    title->setObjectName("vaultTitleLabel");
    title->setTextFormat(Qt::PlainText);
    title->setFont(style::font(style::Font::title2, QFont::DemiBold));
    styles_.sheet(title.get(),
                  [] { return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::ink))); });
    title->setMinimumWidth(1);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_ = title.get();
    blockLayout->addWidget(title.release());
    auto pathRow = std::make_unique<QHBoxLayout>();
    pathRow->setSpacing(6);
    auto path = std::make_unique<QLabel>();
    path->setObjectName("vaultPathLabel");
    path->setTextFormat(Qt::PlainText);
    path->setFont(style::font(style::Font::caption));
    styles_.sheet(path.get(),
                  [] { return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::muted))); });
    path->setMinimumWidth(1);
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    path_ = path.get();
    pathRow->addWidget(path.release(), 1);
    auto pathSymbol = std::make_unique<SymbolView>("doc.on.doc", EnvColor::muted, 12);
    pathSymbol->setObjectName("vaultPathSymbol");
    pathSymbol_ = pathSymbol.get();
    pathRow->addWidget(pathSymbol.release());
    pathRow->addStretch(0);
    blockLayout->addLayout(pathRow.release());
    block->setLayout(blockLayout.release());
    layout->addWidget(block.release(), 1);

    auto filterBox = std::make_unique<QFrame>();
    filterBox->setObjectName("variableFilterBox");
    filterBox->setFixedWidth(260);
    styles_.sheet(filterBox.get(), [] {
        return QStringLiteral(
                   "#variableFilterBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(style::css(style::color(EnvColor::canvas)),
                 style::css(style::color(EnvColor::separator, 0.7)));
    });
    auto filterLayout = std::make_unique<QHBoxLayout>();
    filterLayout->setSpacing(8);
    filterLayout->setContentsMargins(10, 7, 10, 7);
    filterLayout->addWidget(std::make_unique<SymbolView>("magnifyingglass", EnvColor::muted, 16).release());
    auto filter = std::make_unique<TransparentSearchTextField>(SearchFocusField::variableFilter, focus);
    filter->setObjectName("variableFilterField");
    filter->setPlaceholder(tr("Filter variables..."));
    filter_ = filter.get();
    filterLayout->addWidget(filter.release(), 1);
    auto hint =
        std::make_unique<QLabel>(QKeySequence(Qt::CTRL | Qt::Key_L).toString(QKeySequence::NativeText));
    hint->setObjectName("variableFilterHint");
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(style::font(style::Font::caption));
    styles_.sheet(hint.get(), [] {
        return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::muted, 0.65)));
    });
    hint_ = hint.get();
    filterLayout->addWidget(hint.release());
    filterBox->setLayout(filterLayout.release());
    layout->addWidget(filterBox.release());

    const auto iconButton = [&](const char* objectName, std::string_view symbol, const QString& help) {
        auto button = std::make_unique<QToolButton>();
        button->setObjectName(objectName);
        button->setToolTip(help);
        button->setAccessibleName(help);
        Symbols::apply(*button.get(), symbol);
        QToolButton* raw = button.get();
        layout->addWidget(button.release());
        return raw;
    };
    add_ = iconButton("addVariablesButton", "plus", tr("Add variables"));
    edit_ = iconButton("editVariableButton", "ellipsis", tr("Edit selected variable"));
    setLayout(layout.release());

    connect(filter_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit filterEdited(qtText::toStdString(text)); });
    connect(add_, &QToolButton::clicked, this, &VaultHeader::addRequested);
    connect(edit_, &QToolButton::clicked, this, &VaultHeader::editRequested);
}

void VaultHeader::render(const Inputs& inputs) {
    fullTitle_ = inputs.vaultName ? qtText::toQString(*inputs.vaultName) : tr("No project");
    fullPath_ = inputs.projectPath ? qtText::toQString(*inputs.projectPath) : tr("Create or upload a vault");
    title_->setToolTip(inputs.vaultName ? fullTitle_ : QString());
    path_->setToolTip(inputs.projectPath ? fullPath_ : QString());
    pathSymbol_->setVisible(inputs.vaultName != nullptr);
    elide();
    const QString filter = qtText::toQString(inputs.variableSearchText);
    if (filter_->text() != filter)
        filter_->setText(filter);
    edit_->setEnabled(inputs.hasSelectedVariable);
}

void VaultHeader::setFilterHint(const QString& hint) {
    hint_->setText(hint);
}

void VaultHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void VaultHeader::elide() {
    const QString title =
        title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, std::max(title_->width(), 40));
    if (title_->text() != title)
        title_->setText(title);
    const QString path =
        path_->fontMetrics().elidedText(fullPath_, Qt::ElideMiddle, std::max(path_->width(), 40));
    if (path_->text() != path)
        path_->setText(path);
}

} // namespace quorvel
