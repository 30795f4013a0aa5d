#pragma once

#include "app/widgets/DetailRow.hpp"
#include "app/widgets/Style.hpp"

#include <QWidget>
#include <memory>

class QPushButton;

namespace quorvel {

class DateText;
class FittedLabel;
class PaneContext;
struct ComposerState;
struct HoverState;
struct InspectorState;

// Edit mode without a selected variable: the selected vault's name, folder and counts with "Add Key", or
// a notice asking for a project when there is no vault.
class ProjectInspector : public QWidget {
    Q_OBJECT

public:
    ProjectInspector(PaneContext& window, ComposerState& composer, HoverState& hover,
                     InspectorState& inspector, std::shared_ptr<const DateText> dates,
                     QWidget* parent = nullptr);
    ~ProjectInspector() override;

    void render();
    void restyle();

private:
    void buildNotice();

    PaneContext& window_;
    ComposerState& composer_;
    HoverState& hover_;
    InspectorState& inspector_;
    std::shared_ptr<const DateText> dates_;
    style::ThemedStyles styles_;
    QWidget* summary_ = nullptr;
    QWidget* notice_ = nullptr;
    FittedLabel* name_ = nullptr;
    FittedLabel* path_ = nullptr;
    DetailRow* variables_ = nullptr;
    DetailRow* uses_ = nullptr;
    DetailRow* hints_ = nullptr;
    DetailRow* modified_ = nullptr;
    QPushButton* addKey_ = nullptr;
};

} // namespace quorvel
