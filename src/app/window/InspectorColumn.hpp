#pragma once

#include <QScrollArea>
#include <memory>

class QStackedWidget;

namespace quorvel {

class ActivityPanelWidget;
class DateText;
class EnvDivider;
class MainWindow;
class ProjectInspector;
class SelectedVariableInspector;

// The inspector column: the activity panel always, and below a divider the selected variable's inspector
// or, in edit mode without a selected variable, the project inspector.
class InspectorColumn : public QScrollArea {
    Q_OBJECT

public:
    // Without `dates`, the ICU default locale and time zone.
    explicit InspectorColumn(MainWindow& window, std::shared_ptr<const DateText> dates = {},
                             QWidget* parent = nullptr);
    ~InspectorColumn() override;

    void render();
    SelectedVariableInspector& variableInspector() const { return *variable_; }
    ProjectInspector& projectInspector() const { return *project_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    MainWindow& window_;
    std::shared_ptr<const DateText> dates_;
    ActivityPanelWidget* activity_ = nullptr;
    EnvDivider* divider_ = nullptr;
    QWidget* lowerPanel_ = nullptr;
    SelectedVariableInspector* variable_ = nullptr;
    ProjectInspector* project_ = nullptr;
    bool restyling_ = false;
};

} // namespace quorvel
