#pragma once

#include "app/widgets/Style.hpp"

#include <QScrollArea>
#include <memory>

class QStackedWidget;

namespace quorvel {

class ActivityPanelWidget;
class DateText;
class EnvDivider;
class PaneContext;
class ProjectInspector;
class SelectedVariableInspector;
struct ComposerState;
struct ConfirmationsState;
struct HoverState;
struct InspectorState;

// The inspector column: the activity panel always, and below a divider the selected variable's inspector
// or, in edit mode without a selected variable, the project inspector.
class InspectorColumn : public QScrollArea {
    Q_OBJECT

public:
    // Without `dates`, the ICU default locale and time zone.
    InspectorColumn(PaneContext& window, ComposerState& composer, ConfirmationsState& confirmations,
                    HoverState& hover, InspectorState& inspector, std::shared_ptr<const DateText> dates = {},
                    QWidget* parent = nullptr);
    ~InspectorColumn() override;

    void render();
    // Its own colours and those of both inspectors, for the current appearance.
    void restyle();
    SelectedVariableInspector& variableInspector() const { return *variable_; }
    ProjectInspector& projectInspector() const { return *project_; }

private:
    PaneContext& window_;
    const ComposerState& composer_;
    std::shared_ptr<const DateText> dates_;
    style::ThemedStyles styles_;
    ActivityPanelWidget* activity_ = nullptr;
    EnvDivider* divider_ = nullptr;
    QWidget* lowerPanel_ = nullptr;
    SelectedVariableInspector* variable_ = nullptr;
    ProjectInspector* project_ = nullptr;
};

} // namespace quorvel
