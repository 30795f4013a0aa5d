#include "app/window/inspector/InspectorColumn.hpp"

#include "app/logic/DateText.hpp"
#include "app/theme/EnvDivider.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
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

InspectorColumn::InspectorColumn(PaneContext& window, std::shared_ptr<const DateText> dates, QWidget* parent)
    : QScrollArea(parent), window_(window),
      dates_(dates ? std::move(dates) : std::make_shared<const DateText>()) {
    setObjectName("inspector");
    setFixedWidth(360);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styles_.fill(this, EnvColor::canvas);

    auto content = std::make_unique<QWidget>();
    content->setObjectName("inspectorContent");
    styles_.fill(content.get(), EnvColor::canvas);
    auto column = std::make_unique<QVBoxLayout>();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto activity = std::make_unique<ActivityPanelWidget>(nullptr, dates_);
    activity->setObjectName("activityPanel");
    activity_ = activity.get();
    column->addWidget(activity.release());
    auto divider = std::make_unique<EnvDivider>(EnvDivider::Axis::horizontal);
    divider->setObjectName("inspectorDivider");
    divider_ = divider.get();
    column->addWidget(divider.release());

    auto lower = std::make_unique<QWidget>();
    lower->setObjectName("selectedVariablePanel");
    auto lowerLayout = std::make_unique<QVBoxLayout>();
    lowerLayout->setContentsMargins(18, 18, 18, 18);
    lowerLayout->setSpacing(14);
    auto variable = std::make_unique<SelectedVariableInspector>(window_, dates_);
    variable_ = variable.get();
    lowerLayout->addWidget(variable.release());
    auto project = std::make_unique<ProjectInspector>(window_, dates_);
    project_ = project.get();
    lowerLayout->addWidget(project.release());
    lower->setLayout(lowerLayout.release());
    lowerPanel_ = lower.get();
    column->addWidget(lower.release());
    column->addStretch(1);
    content->setLayout(column.release());
    setWidget(content.release());

    connect(activity_, &ActivityPanelWidget::refreshRequested, &window_.model(), &AppModel::refreshApprovals);
    makeOwned<PaneRestyler>(this, window_.windowWidget(), [this] { restyle(); });
    window_.addRenderHook([column = QPointer<InspectorColumn>(this)] {
        if (column)
            column->render();
    });
    render();
}

InspectorColumn::~InspectorColumn() = default;

void InspectorColumn::render() {
    const AppModel& model = window_.model();
    activity_->setInputs({model.activeApprovals(), model.state().auditEvents});
    // The flag first: the selected variable is looked up only outside edit mode.
    const WindowState& state = window_.windowState();
    const EnvVariable* selected = window_.selectedVariable();
    const bool lower = state.composer.showEditControls || selected != nullptr;
    // The box's buttons follow the selection even while the project inspector stands in for it.
    variable_->editBox().render();
    divider_->setVisible(lower);
    lowerPanel_->setVisible(lower);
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
