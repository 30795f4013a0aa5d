/*
 * Builds the folded inspector: a fixed 54-pixel canvas strip with a single auto-raised show button
 * centred at its top and stretch below it. Clicking the button only sets the shared flag that
 * shows the inspector and asks the window to render. The full column comes back on that render
 * pass, not here.
 */
#include "app/window/inspector/CollapsedInspector.hpp"

#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"

#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

CollapsedInspector::CollapsedInspector(PaneContext& window, InspectorState& inspector, QWidget* parent)
    : QWidget(parent), window_(window), inspector_(inspector) {
    setObjectName("collapsedInspector");
    setFixedWidth(54);
    styles_.fill(this, EnvColor::canvas);
    auto* column = makeOwned<QVBoxLayout>(this);
    column->setContentsMargins(12, 12, 12, 12);
    show_ = makeOwned<QToolButton>(this);
    show_->setObjectName("showInspectorButton");
    show_->setAutoRaise(true);
    show_->setToolTip(tr("Show inspector"));
    show_->setAccessibleName(tr("Show inspector"));
    // The icon side follows the title3 font: its pixel size when the font is pixel-sized,
    // otherwise the metrics' line height for a point-sized font.
    const int side = style::font(style::Font::title3).pixelSize() > 0
                         ? style::font(style::Font::title3).pixelSize()
                         : QFontMetrics(style::font(style::Font::title3)).height();
    show_->setIconSize({side, side});
    Symbols::apply(*show_, "sidebar.right");
    column->addWidget(show_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    makeOwned<PaneRestyler>(this, window_.windowWidget(), [this] { styles_.apply(); });
    connect(show_, &QToolButton::clicked, this, [this] {
        inspector_.showInspector = true;
        window_.requestRender();
    });
}

} // namespace quorvel
