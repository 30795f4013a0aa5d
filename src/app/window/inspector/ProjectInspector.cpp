/*
 * Shows the selected vault's summary or, without one, a no-project notice in the inspector's lower
 * panel. The constructor builds the summary once: a title row, the folder path, a card of four
 * detail rows and an Add Key button. It then makes the notice through buildNotice(). render()
 * toggles the two by whether a vault is selected and fills the labels and counts from the model.
 * restyle() reapplies colours and rebuilds the notice. Row hover and the Add Key press only change
 * shared window state and request a render.
 */
#include "app/window/inspector/ProjectInspector.hpp"

#include "app/logic/DateText.hpp"
#include "app/theme/SymbolView.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/FittedLabel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/inspector/SelectedVariableInspector.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace quorvel {

ProjectInspector::ProjectInspector(PaneContext& window, ComposerState& composer, HoverState& hover,
                                   InspectorState& inspector, std::shared_ptr<const DateText> dates,
                                   QWidget* parent)
    : QWidget(parent), window_(window), composer_(composer), hover_(hover), inspector_(inspector),
      dates_(std::move(dates)) {
    setObjectName("projectInspector");
    auto* outer = makeOwned<QVBoxLayout>(this);
    outer->setContentsMargins(0, 0, 0, 0);

    summary_ = makeOwned<QWidget>(this);
    summary_->setObjectName("projectSummary");
    auto* column = makeOwned<QVBoxLayout>(summary_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* header = addNestedLayout<QVBoxLayout>(column);
    header->setSpacing(8);
    auto* titleRow = addNestedLayout<QHBoxLayout>(header);
    titleRow->setSpacing(6);
    titleRow->addWidget(makeOwned<SymbolView>(summary_, "folder", EnvColor::ink, 18));
    // A long name or folder keeps to the column; the folder is cut in the middle, where paths differ least.
    name_ = makeOwned<FittedLabel>(summary_, 3, ElidedLabel::Elision::end);
    name_->setObjectName("projectNameLabel");
    name_->setFont(style::font(style::Font::title3, QFont::Bold));
    sheetChrome::textColor(styles_, name_, EnvColor::ink);
    titleRow->addWidget(name_, 1);
    path_ = makeOwned<FittedLabel>(summary_, 3, ElidedLabel::Elision::middle);
    path_->setObjectName("projectPathLabel");
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path_->setFont(style::font(style::Font::caption, QFont::Normal, true));
    sheetChrome::textColor(styles_, path_, EnvColor::muted);
    header->addWidget(path_);

    variables_ = makeOwned<DetailRow>(summary_, tr("Variables"));
    variables_->setObjectName("projectVariablesRow");
    uses_ = makeOwned<DetailRow>(summary_, tr("Tracked uses"));
    uses_->setObjectName("projectTrackedUsesRow");
    hints_ = makeOwned<DetailRow>(summary_, tr("Duplicate hints"));
    hints_->setObjectName("projectDuplicateHintsRow");
    modified_ = makeOwned<DetailRow>(summary_, tr("Modified"));
    modified_->setObjectName("projectModifiedRow");
    // detailCard reparents the four rows into the card, so they are laid out there rather than
    // directly in this column.
    column->addWidget(detailCard(summary_, styles_, {variables_, uses_, hints_, modified_}));
    addKey_ = sheetChrome::plainButton(summary_, tr("Add Key"), "key.fill");
    addKey_->setObjectName("addKeyButton");
    addKey_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(addKey_);
    outer->addWidget(summary_);

    buildNotice();

    // Each row's hover sets or clears the window-wide hover marker, which render() passes back to
    // every row.
    for (DetailRow* row : {variables_, uses_, hints_, modified_})
        connect(row, &DetailRow::hoverChanged, this,
                [this, row](bool inside) { trackDetailHover(window_, hover_, *row, inside); });
    // Add Key switches on edit mode and the inspector; the column's next render decides what
    // appears.
    connect(addKey_, &QPushButton::clicked, this, [this] {
        composer_.showEditControls = true;
        inspector_.showInspector = true;
        window_.requestRender();
    });
}

ProjectInspector::~ProjectInspector() = default;

void ProjectInspector::render() {
    const EnvVault* vault = window_.model().selectedVault();
    summary_->setVisible(vault != nullptr);
    notice_->setVisible(vault == nullptr);
    if (vault == nullptr)
        return;
    const QString name = qtText::toQString(vault->name);
    name_->setFullText(name);
    const QString path = qtText::toQString(vault->projectPath);
    path_->setFullText(path);
    // Exactly the vault's folder, character for character.
    const auto& uses = window_.model().state().projectSecretUses;
    const auto tracked = std::count_if(uses.begin(), uses.end(), [&](const ProjectSecretUse& use) {
        return use.projectPath == vault->projectPath;
    });
    const auto row = [&](DetailRow* target, const QString& value) {
        // These rows have empty hover and copied texts and the last flag false, the same way the
        // variable inspector renders its Scope and Modified rows.
        target->render({value, {}, {}, false}, hover_.hoveredDetailRow, hover_.copiedDetailRow);
    };
    row(variables_, QString::number(vault->variables.size()));
    row(uses_, QString::number(tracked));
    // The duplicate-hint count is the model's whole list, not filtered to this vault.
    row(hints_, QString::number(window_.model().duplicateHints().size()));
    // The modified row shows the vault's updatedAt through the shared DateText.
    row(modified_, qtText::toQString(dates_->eventDate(vault->updatedAt)));
}

// The notice's colours are fixed when it is made: a new appearance makes it again.
void ProjectInspector::buildNotice() {
    // The first build starts visible; a rebuild keeps the old notice's visibility, so a restyle
    // does not show it over the summary.
    const bool shown = notice_ == nullptr || !notice_->isHidden();
    QWidget* notice = sheetChrome::contentUnavailable(this, tr("No Project Selected"), "folder",
                                                      tr("Create or upload a project from the sidebar."));
    notice->setObjectName("noProjectNotice");
    notice->setVisible(shown);
    if (notice_ != nullptr) {
        // The layout hands back the old item for the caller to delete.
        const std::unique_ptr<QLayoutItem> replaced(layout()->replaceWidget(notice_, notice));
        retire(notice_);
    } else {
        // On the first build the notice is appended after the summary in the outer layout.
        layout()->addWidget(notice);
    }
    notice_ = notice;
}

void ProjectInspector::restyle() {
    styles_.apply();
    buildNotice();
    // The rows restyle themselves; the labels and card follow through styles_.
    for (DetailRow* row : {variables_, uses_, hints_, modified_})
        row->restyle();
}

} // namespace quorvel
