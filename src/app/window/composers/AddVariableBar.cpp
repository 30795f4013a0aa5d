/*
 * Builds the edit-mode add bar: a two-segment mode picker, a scope field, "Clear" and "Done", and
 * a page stack holding the single-key and paste composers, all reading and writing the window's
 * ComposerState. A click changes that state and calls window_.requestRender(); the render hook
 * registered with the window then runs render(), which copies the state back into the widgets.
 * restyle() runs on appearance changes through the PaneRestyler and reapplies this bar's recorded
 * sheets and those of both composers.
 */
#include "app/window/composers/AddVariableBar.hpp"

#include "app/theme/Symbols.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/PageStack.hpp"
#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SegmentedPicker.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "app/window/composers/PasteComposer.hpp"
#include "app/window/composers/SingleKeyComposer.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace quorvel {

AddVariableBar::AddVariableBar(PaneContext& window, ComposerState& state, QWidget* parent)
    : QWidget(parent), window_(window), composer_(state) {
    setObjectName("addVariableBar");
    auto* column = makeOwned<QVBoxLayout>(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // The mode picker, then the scope and the two buttons: beside it, or under it where the bar is too
    // narrow for one row.
    top_ = addNestedLayout<QHBoxLayout>(column);
    top_->setSpacing(12);
    modeGroup_ = addNestedLayout<QHBoxLayout>(top_);
    scopeGroup_ = addNestedLayout<QHBoxLayout>(top_);
    scopeGroup_->setSpacing(12);
    scopeGroup_->addStretch(1);
    auto* picker = makeOwned<QWidget>(this);
    picker->setObjectName("addModePicker");
    picker->setAccessibleName(tr("Add mode"));
    // 220 wide, unless the style's segments need more.
    picker->setMinimumWidth(220);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    std::vector<QToolButton*> segments;
    // Segments are made in allAddVariableModes order; the idClicked handler and render() both
    // treat a button id as an index into that array.
    for (std::size_t i = 0; i < allAddVariableModes.size(); ++i) {
        auto* segment = makeOwned<QToolButton>(picker);
        segment->setObjectName(i == 0 ? "singleModeSegment" : "pasteModeSegment");
        segment->setText(qtText::toQString(rawValue(allAddVariableModes[i])));
        segments.push_back(segment);
    }
    modes_ = &segmentedPicker::join(styles_, *picker, segments);
    modeGroup_->addWidget(picker);
    modeGroup_->addStretch(1);

    scopeGroup_->addWidget(sheetChrome::caption(styles_, this, tr("Scope")));
    scope_ = makeOwned<QLineEdit>(this);
    scope_->setObjectName("scopeField");
    scope_->setAccessibleName(tr("Scope"));
    scope_->setPlaceholderText(QStringLiteral("project"));
    scope_->setFont(style::font(style::Font::body, QFont::Normal, true));
    scope_->setFixedWidth(130);
    scopeGroup_->addWidget(scope_);
    clear_ = sheetChrome::borderlessButton(this, tr("Clear"), "xmark.circle");
    clear_->setObjectName("clearComposerButton");
    scopeGroup_->addWidget(clear_);
    done_ = sheetChrome::borderlessButton(this, tr("Done"), "checkmark.circle");
    done_->setObjectName("doneButton");
    scopeGroup_->addWidget(done_);
    for (QToolButton* button : {clear_, done_})
        styles_.sheet(button, [] {
            return QStringLiteral("QToolButton { color: %1; } QToolButton:disabled { color: %2; }")
                .arg(style::css(style::color(EnvColor::accent)), style::css(style::color(EnvColor::muted)));
        });
    // Tinted at paint time, so the symbols follow the appearance as well.
    Symbols::apply(*clear_, "xmark.circle", EnvColor::accent);
    Symbols::apply(*done_, "checkmark.circle", EnvColor::accent);

    composers_ = makeOwned<PageStack>(this);
    composers_->setObjectName("addComposers");
    // Pages are added in mode order, so page 0 is single and page 1 is paste, matching
    // setCurrentIndex(mode) in render().
    single_ = makeOwned<SingleKeyComposer>(composers_, window_, composer_);
    composers_->addWidget(single_);
    paste_ = makeOwned<PasteComposer>(composers_, window_, composer_, window_.delays());
    composers_->addWidget(paste_);
    column->addWidget(composers_);
    // Its canvas and the scope, key and value fields. A palette fill would not do: the style sheet's polish
    // puts back the palette it first saw.
    setAttribute(Qt::WA_StyledBackground);
    styles_.sheet(this, [] {
        return QStringLiteral("QWidget#addVariableBar { background: %1; }")
                   .arg(style::css(style::color(EnvColor::canvas))) +
               textFieldSheet(QStringLiteral("QLineEdit"));
    });

    // The binding ties the scope field to the shared newScope, which both composers use; render()
    // refreshes it.
    scopeBinding_ = std::make_unique<TextBinding>(window_, *scope_, composer_.newScope);
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
        composer_.addVariableMode = allAddVariableModes[std::size_t(id)];
        window_.requestRender();
    });
    // Only the add fields are emptied and the scope goes back to "project"; the edit box's fields
    // are left alone.
    connect(clear_, &QToolButton::clicked, this, [this] {
        composer::clearAddComposer(composer_);
        window_.requestRender();
    });
    // "Done" only clears showEditControls and asks for a render.
    connect(done_, &QToolButton::clicked, this, [this] {
        composer_.showEditControls = false;
        window_.requestRender();
    });
    makeOwned<PaneRestyler>(this, window_.windowWidget(), [this] { restyle(); });
    // The hook holds a QPointer, so once the bar is destroyed the hook stays registered but does
    // nothing.
    window_.addRenderHook([bar = QPointer<AddVariableBar>(this)] {
        if (bar)
            bar->render();
    });
    // A first render, so the widgets show the current state before any render is requested.
    render();
}

AddVariableBar::~AddVariableBar() = default;

void AddVariableBar::render() {
    const ComposerState& state = composer_;
    // The mode as 0 or 1 is both the picker's button id and the page index.
    const int mode = state.addVariableMode == AddVariableMode::single ? 0 : 1;
    // The segment is checked only on a mismatch, so a render that finds the picker already right
    // changes nothing.
    if (modes_->checkedId() != mode)
        modes_->button(mode)->setChecked(true);
    composers_->setCurrentIndex(mode);
    scopeBinding_->render();
    // "Clear" is disabled when nothing typed would be taken away, including a scope that is blank
    // or "project".
    clear_->setEnabled(!composer::isAddComposerEmpty(state));
    single_->render();
    // The review follows the text as it is typed, also while the single-key composer is in front.
    paste_->render();
}

QSize AddVariableBar::minimumSizeHint() const {
    const QMargins margins = layout()->contentsMargins();
    // In the stacked layout each piece sits on its own row, so the bar only has to be as wide as
    // the widest of the three.
    const int narrowest = std::max({modeGroup_->minimumSize().width(), scopeGroup_->minimumSize().width(),
                                    composers_->minimumSizeHint().width()});
    return {margins.left() + margins.right() + narrowest, QWidget::minimumSizeHint().height()};
}

void AddVariableBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QMargins margins = layout()->contentsMargins();
    // The width for picker and scope row side by side: margins 16 and 16, a 220-wide picker,
    // spacing 12 and a scope row of, say, 300 need 564, and anything narrower stacks them top to
    // bottom.
    const int oneRow = margins.left() + margins.right() + modeGroup_->minimumSize().width() +
                       top_->spacing() + scopeGroup_->minimumSize().width();
    const auto direction = width() < oneRow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // The direction is set only when it changes, so an ordinary resize does not relayout the row.
    if (top_->direction() != direction)
        top_->setDirection(direction);
}

void AddVariableBar::restyle() {
    // This bar's own sheets come first, then each composer restyles its own widgets.
    styles_.apply();
    single_->restyle();
    paste_->restyle();
}

} // namespace quorvel
