#pragma once

#include "app/widgets/Style.hpp"

#include <QWidget>

class QToolButton;

namespace quorvel {

class PaneContext;
struct InspectorState;

// The inspector folded into a narrow strip: one button at its top brings the column back.
class CollapsedInspector : public QWidget {
    Q_OBJECT

public:
    CollapsedInspector(PaneContext& window, InspectorState& inspector, QWidget* parent = nullptr);

private:
    PaneContext& window_;
    InspectorState& inspector_;
    style::ThemedStyles styles_;
    QToolButton* show_ = nullptr;
};

} // namespace quorvel
