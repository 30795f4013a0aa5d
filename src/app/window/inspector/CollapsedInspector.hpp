#pragma once

#include "app/widgets/Style.hpp"

#include <QWidget>

class QToolButton;

namespace quorvel {

class PaneContext;

// The inspector folded into a narrow strip: one button at its top brings the column back.
class CollapsedInspector : public QWidget {
    Q_OBJECT

public:
    explicit CollapsedInspector(PaneContext& window, QWidget* parent = nullptr);

private:
    PaneContext& window_;
    style::ThemedStyles styles_;
    QToolButton* show_ = nullptr;
};

} // namespace quorvel
