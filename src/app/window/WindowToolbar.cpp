/*
 * Lays out five CompactButtons (lock, import, reload, export, share), a stretch and the inspector
 * tool button, and turns each click into a signal of its own. render() takes the window's current
 * flags and sets the lock button's title and icon and which buttons are enabled. resizeEvent
 * measures whether every title fits and switches all five buttons between titled and icon-only
 * together.
 */
#include "app/window/WindowToolbar.hpp"

#include "app/widgets/CompactButton.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Style.hpp"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>

namespace quorvel {

WindowToolbar::WindowToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName("appToolbar");
    auto* layout = makeOwned<QHBoxLayout>(this);
    layout->setSpacing(10);
    layout->setContentsMargins(20, 10, 20, 10);

    // Each button is owned by the toolbar and appended to the layout when made, so the order of
    // the calls below is the order on screen.
    const auto button = [&](const char* objectName, const QString& title, std::string_view symbol,
                            bool flat) {
        auto* made = makeOwned<CompactButton>(this, title);
        made->setObjectName(objectName);
        made->setAutoDefault(false);
        made->setFlat(flat);
        Symbols::apply(*made, symbol);
        layout->addWidget(made);
        return made;
    };
    lock_ = button("lockButton", tr("Unlock"), "lock.fill", false);
    import_ = button("importButton", tr("Import .env"), "arrow.down.to.line", true);
    reload_ = button("reloadButton", tr("Reload"), "arrow.clockwise", true);
    reload_->setToolTip(tr("Reload from Keychain"));
    export_ = button("exportButton", tr("Export"), "arrow.up.to.line", true);
    export_->setToolTip(tr("Choose variables to export"));
    share_ = button("shareButton", tr("Share"), "person.2", true);
    layout->addStretch(1);

    inspectorToggle_ = makeOwned<QToolButton>(this);
    inspectorToggle_->setObjectName("inspectorToggle");
    inspectorToggle_->setAutoRaise(true);
    inspectorToggle_->setToolTip(tr("Toggle inspector"));
    inspectorToggle_->setAccessibleName(tr("Toggle inspector"));
    Symbols::apply(*inspectorToggle_, "ellipsis.circle");
    layout->addWidget(inspectorToggle_);

    connect(lock_, &QPushButton::clicked, this, &WindowToolbar::unlockRequested);
    connect(import_, &QPushButton::clicked, this, &WindowToolbar::importRequested);
    connect(reload_, &QPushButton::clicked, this, &WindowToolbar::reloadRequested);
    connect(export_, &QPushButton::clicked, this, &WindowToolbar::exportRequested);
    connect(share_, &QPushButton::clicked, this, &WindowToolbar::shareRequested);
    connect(inspectorToggle_, &QToolButton::clicked, this, &WindowToolbar::inspectorToggleRequested);
}

void WindowToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // All titles or none: a row of a few titled buttons among bare icons reads as broken.
    const QMargins margins = layout()->contentsMargins();
    // The width every title needs: both margins, the inspector toggle, and each titled button plus
    // one spacing. With margins 20 and 20, a 24-wide toggle and five 80-wide titles at spacing 10
    // that is 40 + 24 + 450 = 514, so a 500-wide toolbar goes compact.
    int titled = margins.left() + margins.right() + inspectorToggle_->sizeHint().width();
    for (const CompactButton* button : buttons())
        titled += button->titledSizeHint().width() + layout()->spacing();
    const bool compact = width() < titled;
    for (CompactButton* button : buttons())
        button->setCompact(compact);
}

// In layout order; both the measuring and the switching in resizeEvent walk this list.
std::array<CompactButton*, 5> WindowToolbar::buttons() const {
    return {lock_, import_, reload_, export_, share_};
}

void WindowToolbar::render(const Inputs& inputs) {
    const QString title = inputs.isUnlocked ? tr("Lock") : tr("Unlock");
    // Comparing the title means the icon is set again only when the lock state actually flips.
    if (lock_->text() != title) {
        lock_->setText(title);
        Symbols::apply(*lock_, inputs.isUnlocked ? "lock.open.fill" : "lock.fill");
    }
    // Once unlocked nothing can lock the window again, so the button stops offering it.
    lock_->setEnabled(!inputs.isUnlocking && !inputs.isUnlocked);
    reload_->setEnabled(inputs.canReload);
    // Exporting and sharing both work on a vault, so they stay disabled until one is selected.
    export_->setEnabled(inputs.hasSelectedVault);
    share_->setEnabled(inputs.hasSelectedVault);
}

} // namespace quorvel
