/*
 * Lays out the vault bar and keeps its texts fitted. render() stores the full title and path from
 * Inputs, sets the tooltips, the filter text and the edit button, then elide() cuts both texts to
 * the title block's current width. resizeEvent() shares out the width, narrowing the filter box
 * before the title block. elide() runs again whenever the header or the title block is resized.
 * The filter's edits and the two buttons leave as signals.
 */
#include "app/window/VaultHeader.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/theme/TransparentSearchTextField.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/widgets/Style.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {

// The title block's room and the filter box's width where the header has room for both; where it has not,
// the filter box gives way first, down to its narrowest, then the title block, whose texts elide.
constexpr int titleBlockWidth = 180;
constexpr int narrowestTitleBlock = 100;
// Worked through resizeEvent(): with 420 px of room the filter box gets 420 - 180 = 240. With 500
// it stops at 260. With 350 it stays at 216 and the title block takes the 134 left.
constexpr int filterBoxWidth = 260;
// Still room for the placeholder.
constexpr int narrowestFilterBox = 216;
// Between the folder and its copy symbol.
constexpr int pathGap = 6;

} // namespace

VaultHeader::VaultHeader(FocusState& focus, QWidget* parent) : QWidget(parent) {
    setObjectName("vaultHeader");
    auto* layout = makeOwned<QHBoxLayout>(this);
    layout->setSpacing(14);
    layout->setContentsMargins(20, 14, 20, 14);

    auto* block = makeOwned<QWidget>(this);
    titleBlock_ = block;
    block->setObjectName("vaultTitleBlock");
    block->setMinimumWidth(narrowestTitleBlock);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* blockLayout = makeOwned<QVBoxLayout>(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(3);
    title_ = makeOwned<QLabel>(block);
    title_->setObjectName("vaultTitleLabel");
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(style::font(style::Font::title2, QFont::DemiBold));
    sheetChrome::textColor(styles_, title_, EnvColor::ink);
    // A minimum width of 1 and an ignored horizontal policy keep a long name from widening the
    // header; elide() fits the text instead.
    title_->setMinimumWidth(1);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    blockLayout->addWidget(title_);
    auto* pathRow = addNestedLayout<QHBoxLayout>(blockLayout);
    pathRow->setSpacing(pathGap);
    path_ = makeOwned<QLabel>(block);
    path_->setObjectName("vaultPathLabel");
    path_->setTextFormat(Qt::PlainText);
    path_->setFont(style::font(style::Font::caption));
    sheetChrome::textColor(styles_, path_, EnvColor::muted);
    // As wide as its elided text, so that the symbol follows it.
    path_->setMinimumWidth(1);
    pathRow->addWidget(path_);
    pathSymbol_ = makeOwned<SymbolView>(block, "doc.on.doc", EnvColor::muted, 12);
    pathSymbol_->setObjectName("vaultPathSymbol");
    pathRow->addWidget(pathSymbol_);
    pathRow->addStretch(1);
    // Stretch 1 gives the title block whatever the filter box and the buttons leave.
    layout->addWidget(block, 1);

    auto* filterBox = makeOwned<QFrame>(this);
    filterBox->setObjectName("variableFilterBox");
    filterBox->setFixedWidth(filterBoxWidth);
    filterBox_ = filterBox;
    // The sheet is given as a function of the theme colours, so restyle() can build it again.
    styles_.sheet(filterBox, [] {
        return QStringLiteral(
                   "#variableFilterBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(style::css(style::color(EnvColor::canvas)),
                 style::css(style::color(EnvColor::separator, 0.7)));
    });
    auto* filterLayout = makeOwned<QHBoxLayout>(filterBox);
    filterLayout->setSpacing(8);
    filterLayout->setContentsMargins(10, 7, 10, 7);
    filterLayout->addWidget(makeOwned<SymbolView>(filterBox, "magnifyingglass", EnvColor::muted, 16));
    auto* filter = makeOwned<TransparentSearchTextField>(filterBox, SearchFocusField::variableFilter, focus);
    filter->setObjectName("variableFilterField");
    filter->setPlaceholder(tr("Filter variables..."));
    filter_ = filter;
    filterLayout->addWidget(filter, 1);
    // Starts with the native text of Ctrl+L; setFilterHint() can replace it.
    hint_ =
        makeOwned<QLabel>(filterBox, QKeySequence(Qt::CTRL | Qt::Key_L).toString(QKeySequence::NativeText));
    hint_->setObjectName("variableFilterHint");
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(style::font(style::Font::caption));
    styles_.sheet(hint_, [] {
        return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::muted, 0.65)));
    });
    filterLayout->addWidget(hint_);
    layout->addWidget(filterBox);

    const auto iconButton = [&](const char* objectName, std::string_view symbol, const QString& help) {
        auto* button = makeOwned<QToolButton>(this);
        button->setObjectName(objectName);
        button->setToolTip(help);
        // The tooltip doubles as the accessible name, since the buttons show only a symbol.
        button->setAccessibleName(help);
        Symbols::apply(*button, symbol);
        layout->addWidget(button);
        return button;
    };
    add_ = iconButton("addVariablesButton", "plus", tr("Add variables"));
    edit_ = iconButton("editVariableButton", "ellipsis", tr("Edit selected variable"));

    titleBlock_->installEventFilter(this);
    // textEdited, unlike textChanged, is not sent for setText(), so render() writing the filter
    // back is not reported as an edit.
    connect(filter_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit filterEdited(qtText::toStdString(text)); });
    connect(add_, &QToolButton::clicked, this, &VaultHeader::addRequested);
    connect(edit_, &QToolButton::clicked, this, &VaultHeader::editRequested);
}

void VaultHeader::render(const Inputs& inputs) {
    // Without a vault the placeholders show with no tooltip, and the copy symbol hides; the symbol
    // follows the name, not the path.
    fullTitle_ = inputs.vaultName ? qtText::toQString(*inputs.vaultName) : tr("No project");
    fullPath_ = inputs.projectPath ? qtText::toQString(*inputs.projectPath) : tr("Create or upload a vault");
    title_->setToolTip(inputs.vaultName ? fullTitle_ : QString());
    path_->setToolTip(inputs.projectPath ? fullPath_ : QString());
    pathSymbol_->setVisible(inputs.vaultName != nullptr);
    elide();
    const QString filter = qtText::toQString(inputs.variableSearchText);
    // setText() moves the caret to the end, so it runs only when the text differs, leaving the
    // caret where the user typed.
    if (filter_->text() != filter)
        filter_->setText(filter);
    edit_->setEnabled(inputs.hasSelectedVariable);
}

void VaultHeader::setFilterHint(const QString& hint) {
    hint_->setText(hint);
}

// With the layout's 20 px margins and 14 px spacing this is 40 + 42 plus the two buttons' widths.
int VaultHeader::widthBesideTitleAndFilter() const {
    const QMargins margins = layout()->contentsMargins();
    // Three gaps between the four items.
    return margins.left() + margins.right() + 3 * layout()->spacing() + add_->sizeHint().width() +
           edit_->sizeHint().width();
}

QSize VaultHeader::minimumSizeHint() const {
    // Everything but the title block and filter box, plus both at their narrowest: 82 + buttons +
    // 100 + 216.
    return {widthBesideTitleAndFilter() + narrowestTitleBlock + narrowestFilterBox,
            QWidget::minimumSizeHint().height()};
}

void VaultHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // room is the width left for the title block and the filter box together.
    const int room = width() - widthBesideTitleAndFilter();
    filterBox_->setFixedWidth(std::clamp(room - titleBlockWidth, narrowestFilterBox, filterBoxWidth));
    elide();
}

bool VaultHeader::eventFilter(QObject* watched, QEvent* event) {
    // The title block takes its width from the layout after the header's own resize.
    if (event->type() == QEvent::Resize && watched == titleBlock_)
        elide();
    return QWidget::eventFilter(watched, event);
}

void VaultHeader::elide() {
    // The title uses all of the block's width. The path leaves room for the copy symbol and its
    // gap while the symbol is shown, so with a 180 px block and a symbol 12 wide the path gets 180
    // - 18 = 162. isVisibleTo() checks the symbol against the block, so this holds before the
    // window is shown.
    const int room = titleBlock_->width();
    const QString title = title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, room);
    if (title_->text() != title)
        title_->setText(title);
    const int symbol = pathSymbol_->isVisibleTo(titleBlock_) ? pathSymbol_->sizeHint().width() + pathGap : 0;
    // The path elides in the middle, keeping both its start and its last folder.
    const QString path = path_->fontMetrics().elidedText(fullPath_, Qt::ElideMiddle, room - symbol);
    if (path_->text() != path)
        path_->setText(path);
}

} // namespace quorvel
