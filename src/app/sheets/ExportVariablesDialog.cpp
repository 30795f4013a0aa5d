/*
 * Builds the export sheet: a vault header, a count bar with Select All and Clear, a stack that
 * switches between a "No Variables" page and a scrolling list of ticks, and a Cancel/Export
 * footer. Each setInputs call copies the window's inputs and rebuilds the rows only when the vault
 * changes or none exist. It then sets every tick, the count and Export from those inputs. Ticks
 * never change the selection themselves: toggle, Select All and Clear emit a new set and wait for
 * the window to render it back.
 */
#include "app/sheets/ExportVariablesDialog.hpp"

#include "app/widgets/ChoiceRow.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/widgets/Style.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace quorvel {

using style::Font;

ExportVariablesDialog::ExportVariablesDialog(QWidget* parent) : SheetDialog(parent, 540, 520) {
    setObjectName("exportSheet");
    setWindowTitle(tr("Export Variables"));
    auto* layout = makeOwned<QVBoxLayout>(content());
    layout->setContentsMargins(28, 28, 28, 0);
    layout->setSpacing(18);
    layout->addWidget(sheetChrome::titleRow(styles(), this, tr("Export Variables"), "arrow.up.to.line"));

    vaultBlock_ = makeOwned<QWidget>(static_cast<QWidget*>(this));
    vaultBlock_->setObjectName("vaultBlock");
    auto* block = makeOwned<QVBoxLayout>(vaultBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);
    vaultName_ = sheetChrome::plainLabel(vaultBlock_);
    vaultName_->setObjectName("vaultNameLabel");
    vaultName_->setFont(style::font(Font::headline));
    sheetChrome::textColor(styles(), vaultName_, EnvColor::ink);
    block->addWidget(vaultName_);
    vaultPath_ = makeOwned<ElidedLabel>(vaultBlock_);
    vaultPath_->setObjectName("vaultPathLabel");
    vaultPath_->setFont(style::font(Font::caption));
    vaultPath_->setColor(EnvColor::muted);
    block->addWidget(vaultPath_);
    layout->addWidget(vaultBlock_);
    layout->addWidget(sheetChrome::divider(this));

    auto* bar = addNestedLayout<QHBoxLayout>(layout);
    count_ = sheetChrome::caption(styles(), this, {});
    count_->setObjectName("exportCountLabel");
    bar->addWidget(count_);
    bar->addStretch(1);
    auto* selectAll = sheetChrome::checkSquareButton(styles(), this, tr("Select All"));
    selectAll->setObjectName("selectAllButton");
    bar->addWidget(selectAll);
    auto* clear = sheetChrome::borderlessButton(styles(), this, tr("Clear"), "square");
    clear->setObjectName("clearButton");
    bar->addWidget(clear);
    beforeRows_ = clear;

    body_ = makeOwned<QStackedWidget>(static_cast<QWidget*>(this));
    body_->addWidget(sheetChrome::contentUnavailable(styles(), body_, tr("No Variables"), "key",
                                                     tr("Add variables before exporting this vault.")));
    body_->widget(0)->setObjectName("noVariables");
    auto* fill = sheetChrome::roundedFill(styles(), body_, QStringLiteral("exportListFill"), 0.35);
    auto* fillLayout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(fill));
    fillLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = makeOwned<QScrollArea>(static_cast<QWidget*>(fill));
    scroll->setObjectName("exportList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A frame, not a control: Tab goes to the ticks, and the list scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The list takes the room the sheet has rather than asking for its rows' height, which would make the
    // whole sheet scroll beside it; on a screen too short for the sheet it keeps room for a few rows.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Sets a floor of eight text lines in the list's font, so a short screen still shows a few
    // rows.
    scroll->setMinimumHeight(8 * scroll->fontMetrics().height());
    styles().sheet(scroll, [] {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    });
    rowsHost_ = makeOwned<QWidget>(static_cast<QWidget*>(scroll));
    rowsLayout_ = makeOwned<QVBoxLayout>(rowsHost_);
    rowsLayout_->setContentsMargins(12, 12, 12, 12);
    rowsLayout_->setSpacing(10);
    scroll->setWidget(rowsHost_);
    fillLayout->addWidget(scroll);
    body_->addWidget(fill);
    layout->addWidget(body_, 1);

    auto* footer = addFooter({28, 18, 28, 28});
    cancel_ = sheetChrome::plainButton(this, tr("Cancel"));
    cancel_->setObjectName("cancelButton");
    footer->addWidget(cancel_);
    footer->addStretch(1);
    export_ = sheetChrome::prominentButton(styles(), this, tr("Export Selected"), "checkmark");
    export_->setObjectName("exportSelectedButton");
    footer->addWidget(export_);
    disarmDefaultButtons();

    // Select All asks exportSelectAll for the full set, passing null when there is no vault.
    connect(selectAll, &QToolButton::clicked, this,
            [this] { emit selectionEdited(exportSelectAll(inputs_.vault ? &*inputs_.vault : nullptr)); });
    // Clear emits the empty set; the ticks are cleared only when the window renders that set back.
    connect(clear, &QToolButton::clicked, this, [this] { emit selectionEdited({}); });
    connect(cancel_, &QPushButton::clicked, this, &ExportVariablesDialog::cancelRequested);
    connect(export_, &QPushButton::clicked, this, &ExportVariablesDialog::exportRequested);
    connect(this, &SheetDialog::closeRequested, this, &ExportVariablesDialog::cancelRequested);
    setInputs({});
}

void ExportVariablesDialog::setInputs(const ExportInputs& inputs) {
    // Rows are rebuilt for a different vault, and also whenever rows_ is empty. That covers the
    // first real render, and it happens on every call for a vault with no variables.
    const bool structureChanged = !(inputs.vault == inputs_.vault) || rows_.empty();
    inputs_ = inputs;
    const ExportVault* vault = inputs_.vault ? &*inputs_.vault : nullptr;
    vaultBlock_->setVisible(vault != nullptr);
    if (vault) {
        vaultName_->setText(qtText::toQString(vault->name));
        vaultPath_->setText(qtText::toQString(vault->projectPath));
    }
    if (structureChanged)
        rebuildRows();
    for (const auto& [id, box] : rows_) {
        const QSignalBlocker blocker(box);
        // Ticks are set from the selection on every call, whether or not the rows were rebuilt.
        // The blocker keeps these programmatic changes from reaching any connected signals.
        box->setChecked(inputs_.selection.contains(id));
    }
    count_->setText(qtText::toQString(exportCountText(vault, inputs_.selection)));
    // Shows page 1, the list, only for a vault with at least one variable; no vault or an empty
    // one shows the "No Variables" page.
    body_->setCurrentIndex(vault && !vault->rows.empty() ? 1 : 0);
    export_->setEnabled(canExport(vault, inputs_.selection));
}

void ExportVariablesDialog::rebuildRows() {
    for (auto& entry : rows_)
        retire(entry.second->parentWidget());
    rows_.clear();
    // Starts the row styles afresh, so entries for the old rows go with them.
    rowStyles_ = {};
    // Empties the layout, including the old stretch. Deleting a widget item leaves its widget
    // alone, which retire already handled above.
    while (auto* item = rowsLayout_->takeAt(0))
        std::unique_ptr<QLayoutItem> removed(item);
    if (inputs_.vault) {
        for (const auto& variable : inputs_.vault->rows) {
            auto* row = makeOwned<ChoiceRow>(rowsHost_);
            row->setObjectName(QStringLiteral("exportRow"));
            auto* key = makeOwned<ElidedLabel>(static_cast<QWidget*>(row));
            key->setObjectName("keyLabel");
            key->setFont(style::font(Font::body, QFont::Normal, true));
            key->setColor(EnvColor::ink);
            key->setText(qtText::toQString(variable.key));
            row->texts()->addWidget(key);
            auto* scope = sheetChrome::caption(rowStyles_, row, qtText::toQString(variable.scope));
            scope->setObjectName("scopeLabel");
            row->texts()->addWidget(scope);
            row->setAccessibleTexts(qtText::toQString(variable.key), qtText::toQString(variable.scope));
            rowsLayout_->addWidget(row);
            // Copied by value, so each row's lambda keeps its own id after the loop moves on.
            const Uuid id = variable.id;
            connect(row->checkBox(), &QCheckBox::clicked, this, [this, id](bool on) { toggle(id, on); });
            rows_.emplace_back(id, row->checkBox());
        }
    }
    // The trailing stretch keeps the rows packed at the top of the list.
    rowsLayout_->addStretch(1);
    // Built after the footer, the ticks would come after it in the Tab order: they go where they are shown.
    QWidget* previous = beforeRows_;
    // Chains Clear, then each tick in row order, then Cancel and Export.
    for (const auto& entry : rows_) {
        setTabOrder(previous, entry.second);
        previous = entry.second;
    }
    setTabOrder(previous, cancel_);
    setTabOrder(cancel_, export_);
}

void ExportVariablesDialog::toggle(const Uuid& id, bool on) {
    // Works on a copy, so inputs_ keeps the rendered selection until the window answers. With {a}
    // selected, ticking b emits {a, b}, and unticking a emits the empty set.
    auto selection = inputs_.selection;
    if (on)
        selection.insert(id);
    else
        selection.erase(id);
    emit selectionEdited(selection);
}

void ExportVariablesDialog::restyle() {
    // Reapplies the rows' colours, which live in rowStyles_ rather than in the sheet's own styles.
    rowStyles_.apply();
}

QCheckBox* ExportVariablesDialog::checkBoxFor(const Uuid& id) const {
    // A linear search over the rows in display order.
    for (const auto& [rowID, box] : rows_)
        if (rowID == id)
            return box;
    return nullptr;
}

} // namespace quorvel
