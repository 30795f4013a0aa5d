/*
 * Builds and refreshes the inspector's scrollable column. The constructor stacks the activity
 * panel, a divider and a lower panel holding both the variable and the project inspector. It then
 * registers a render hook, so every window render calls render(). render() feeds the activity
 * panel from the model, decides whether the lower part shows, and picks exactly one of the two
 * inspectors to render. restyle() reapplies colours down the same tree.
 */
#include "app/window/inspector/InspectorColumn.hpp"

#include "app/logic/DateText.hpp"
#include "app/theme/EnvDivider.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Scrolling.hpp"
#include "app/widgets/Style.hpp"
#include "app/window/ActivityPanelWidget.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/EditVariableBox.hpp"
#include "app/window/inspector/ProjectInspector.hpp"
#include "app/window/inspector/SelectedVariableInspector.hpp"

#include <QPointer>
#include <QVBoxLayout>

namespace quorvel {

InspectorColumn::InspectorColumn(PaneContext& window, ComposerState& composer,
                                 ConfirmationsState& confirmations, HoverState& hover,
                                 InspectorState& inspector, std::shared_ptr<const DateText> dates,
                                 QWidget* parent)
    : QScrollArea(parent), window_(window), composer_(composer),
      dates_(dates ? std::move(dates) : std::make_shared<const DateText>()) {
    setObjectName("inspector");
    setFixedWidth(360);
    setFrameShape(QFrame::NoFrame);
    // A frame, not a control: Tab goes to its buttons. Whichever way a control takes the focus (Tab, a
    // click, "Edit Key" handing it to the key field), it scrolls into view.
    setFocusPolicy(Qt::NoFocus);
    // The content widget follows the viewport's size, so with the horizontal bar off it never
    // needs to scroll sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styles_.fill(this, EnvColor::canvas);

    auto* content = makeOwned<QWidget>(this);
    content->setObjectName("inspectorContent");
    styles_.fill(content, EnvColor::canvas);
    auto* column = makeOwned<QVBoxLayout>(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    activity_ = makeOwned<ActivityPanelWidget>(content, dates_);
    activity_->setObjectName("activityPanel");
    column->addWidget(activity_);
    divider_ = makeOwned<EnvDivider>(content, EnvDivider::Axis::horizontal);
    divider_->setObjectName("inspectorDivider");
    column->addWidget(divider_);

    lowerPanel_ = makeOwned<QWidget>(content);
    lowerPanel_->setObjectName("selectedVariablePanel");
    auto* lowerLayout = makeOwned<QVBoxLayout>(lowerPanel_);
    lowerLayout->setContentsMargins(18, 18, 18, 18);
    lowerLayout->setSpacing(14);
    variable_ =
        makeOwned<SelectedVariableInspector>(lowerPanel_, window_, composer, confirmations, hover, dates_);
    lowerLayout->addWidget(variable_);
    project_ = makeOwned<ProjectInspector>(lowerPanel_, window_, composer, hover, inspector, dates_);
    lowerLayout->addWidget(project_);
    column->addWidget(lowerPanel_);
    column->addStretch(1);
    setWidget(content);
    scrolling::revealFocused(*this);

    // The activity panel's refresh request goes straight to the model's approval refresh.
    connect(activity_, &ActivityPanelWidget::refreshRequested, &window_.model(), &AppModel::refreshApprovals);
    makeOwned<PaneRestyler>(this, window_.windowWidget(), [this] { restyle(); });
    // The hook holds a QPointer, so a window render after this column is destroyed does nothing
    // instead of touching a dead widget.
    window_.addRenderHook([column = QPointer<InspectorColumn>(this)] {
        if (column)
            column->render();
    });
    // One render now fills the column before the window's first render pass.
    render();
}

InspectorColumn::~InspectorColumn() = default;

void InspectorColumn::render() {
    const AppModel& model = window_.model();
    activity_->setInputs({model.activeApprovals(), model.state().auditEvents});
    // The flag first: the selected variable is looked up only outside edit mode.
    const EnvVariable* selected = window_.selectedVariable();
    // Edit mode alone is enough to show the lower part. For example, edit mode with no selection
    // shows the project inspector, while no selection outside edit mode hides both.
    const bool lower = composer_.showEditControls || selected != nullptr;
    // The box's buttons follow the selection even while the project inspector stands in for it.
    variable_->editBox().render();
    divider_->setVisible(lower);
    lowerPanel_->setVisible(lower);
    // With the lower part hidden, neither inspector is rendered on this pass.
    if (!lower)
        return;
    variable_->setVisible(selected != nullptr);
    project_->setVisible(selected == nullptr);
    if (selected != nullptr)
        variable_->render(*selected);
    else
        project_->render();
}

void InspectorColumn::restyle() {
    styles_.apply();
    variable_->restyle();
    project_->restyle();
}

} // namespace quorvel
