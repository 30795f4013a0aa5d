#include "app/window/inspector/CollapsedInspector.hpp"

#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"

#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

CollapsedInspector::CollapsedInspector(PaneContext& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName("collapsedInspector");
    setFixedWidth(54);
    styles_.fill(this, EnvColor::canvas);
    auto column = std::make_unique<QVBoxLayout>();
    column->setContentsMargins(12, 12, 12, 12);
    auto button = std::make_unique<QToolButton>();
    button->setObjectName("showInspectorButton");
    button->setAutoRaise(true);
    button->setToolTip(tr("Show inspector"));
    button->setAccessibleName(tr("Show inspector"));
    const int side = style::font(style::Font::title3).pixelSize() > 0
                         ? style::font(style::Font::title3).pixelSize()
                         : QFontMetrics(style::font(style::Font::title3)).height();
    button->setIconSize({side, side});
    Symbols::apply(*button.get(), "sidebar.right");
    show_ = button.get();
    column->addWidget(button.release(), 0, Qt::AlignHCenter);
    column->addStretch(1);
    setLayout(column.release());
    makeOwned<PaneRestyler>(this, window_.windowWidget(), [this] { styles_.apply(); });
    connect(show_, &QToolButton::clicked, this, [this] {
        window_.windowState().showInspector = true;
        window_.requestRender();
    });
}

} // namespace quorvel
