#include "app/window/inspector/ProjectInspector.hpp"

#include "app/logic/DateText.hpp"
#include "app/theme/SymbolView.hpp"
#include "app/viewmodel/AppModel.hpp"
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

ProjectInspector::ProjectInspector(PaneContext& window, std::shared_ptr<const DateText> dates,
                                   QWidget* parent)
    : QWidget(parent), window_(window), dates_(std::move(dates)) {
    setObjectName("projectInspector");
    auto outer = std::make_unique<QVBoxLayout>();
    outer->setContentsMargins(0, 0, 0, 0);

    auto summary = std::make_unique<QWidget>();
    summary->setObjectName("projectSummary");
    auto column = std::make_unique<QVBoxLayout>();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto header = std::make_unique<QVBoxLayout>();
    header->setSpacing(8);
    auto titleRow = std::make_unique<QHBoxLayout>();
    titleRow->setSpacing(6);
    titleRow->addWidget(std::make_unique<SymbolView>("folder", EnvColor::ink, 18).release());
    auto name = std::make_unique<QLabel>();
    name->setObjectName("projectNameLabel");
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setFont(style::font(style::Font::title3, QFont::Bold));
    styles_.sheet(name.get(),
                  [] { return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::ink))); });
    name_ = name.get();
    titleRow->addWidget(name.release(), 1);
    header->addLayout(titleRow.release());
    auto path = std::make_unique<QLabel>();
    path->setObjectName("projectPathLabel");
    path->setTextFormat(Qt::PlainText);
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(style::font(style::Font::caption, QFont::Normal, true));
    styles_.sheet(path.get(),
                  [] { return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::muted))); });
    path_ = path.get();
    header->addWidget(path.release());
    column->addLayout(header.release());

    variables_ = makeOwned<DetailRow>(summary.get(), tr("Variables"));
    variables_->setObjectName("projectVariablesRow");
    uses_ = makeOwned<DetailRow>(summary.get(), tr("Tracked uses"));
    uses_->setObjectName("projectTrackedUsesRow");
    hints_ = makeOwned<DetailRow>(summary.get(), tr("Duplicate hints"));
    hints_->setObjectName("projectDuplicateHintsRow");
    modified_ = makeOwned<DetailRow>(summary.get(), tr("Modified"));
    modified_->setObjectName("projectModifiedRow");
    column->addWidget(detailCard(summary.get(), styles_, {variables_, uses_, hints_, modified_}));
    addKey_ = sheetChrome::plainButton(summary.get(), tr("Add Key"), "key.fill");
    addKey_->setObjectName("addKeyButton");
    addKey_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(addKey_);
    summary->setLayout(column.release());
    summary_ = summary.get();
    outer->addWidget(summary.release());

    setLayout(outer.release());
    buildNotice();

    for (DetailRow* row : {variables_, uses_, hints_, modified_})
        connect(row, &DetailRow::hoverChanged, this,
                [this, row](bool inside) { trackDetailHover(window_, *row, inside); });
    connect(addKey_, &QPushButton::clicked, this, [this] {
        window_.windowState().composer.showEditControls = true;
        window_.windowState().showInspector = true;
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
    if (name_->text() != name)
        name_->setText(name);
    const QString path = qtText::toQString(vault->projectPath);
    if (path_->text() != path)
        path_->setText(path);
    // Exactly the vault's folder, character for character.
    const auto& uses = window_.model().state().projectSecretUses;
    const auto tracked = std::count_if(uses.begin(), uses.end(), [&](const ProjectSecretUse& use) {
        return use.projectPath == vault->projectPath;
    });
    const WindowState& state = window_.windowState();
    const auto row = [&](DetailRow* target, const QString& value) {
        target->render({value, {}, {}, false}, state.hover.hoveredDetailRow, state.hover.copiedDetailRow);
    };
    row(variables_, QString::number(vault->variables.size()));
    row(uses_, QString::number(tracked));
    row(hints_, QString::number(window_.model().duplicateHints().size()));
    row(modified_, qtText::toQString(dates_->eventDate(vault->updatedAt)));
}

// The notice's colours are fixed when it is made: a new appearance makes it again.
void ProjectInspector::buildNotice() {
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
        layout()->addWidget(notice);
    }
    notice_ = notice;
}

void ProjectInspector::restyle() {
    styles_.apply();
    buildNotice();
    for (DetailRow* row : {variables_, uses_, hints_, modified_})
        row->restyle();
}

} // namespace quorvel
