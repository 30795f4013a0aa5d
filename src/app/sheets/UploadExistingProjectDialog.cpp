/*
 * Builds the upload sheet: name and folder fields with Choose and Scan, a three-page stack for
 * scan progress, a state message or the result list, a note about multi-line values, and a
 * Cancel/Upload footer. The sheet decides nothing itself: every edit and button press leaves as a
 * signal, and the presenter answers with UploadInputs through setInputs. render() then redraws
 * every widget from inputs_ and the sheet's own view mode_, which is the only state not sent out.
 */
#include "app/sheets/UploadExistingProjectDialog.hpp"

#include "app/logic/StatusTexts.hpp"
#include "app/logic/UploadSheetRules.hpp"
#include "app/sheets/UploadResultsView.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SegmentedPicker.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/widgets/Style.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using style::Font;

namespace {

// Headline-font label showing data as plain text, coloured with ink through the sheet's themed
// styles, so the colour follows appearance changes.
QLabel* headline(style::ThemedStyles& styles, QWidget* parent, const QString& text = {}) {
    auto* label = sheetChrome::plainLabel(parent, text);
    label->setFont(style::font(Font::headline));
    sheetChrome::textColor(styles, label, EnvColor::ink);
    return label;
}

} // namespace

// The sheet's designed size is 620 × 680, shrunk to fit the screen by SheetDialog.
UploadExistingProjectDialog::UploadExistingProjectDialog(QWidget* parent) : SheetDialog(parent, 620, 680) {
    setObjectName("uploadSheet");
    setWindowTitle(tr("Upload Existing Project"));
    auto* layout = makeOwned<QVBoxLayout>(content());
    // No bottom margin: the footer below the scroll area brings its own margins.
    layout->setContentsMargins(28, 28, 28, 0);
    layout->setSpacing(18);
    layout->addWidget(
        sheetChrome::titleRow(styles(), this, tr("Upload Existing Project"), "tray.and.arrow.down"));

    auto* form = addNestedLayout<QVBoxLayout>(layout);
    form->setSpacing(14);
    name_ = sheetChrome::lineField(styles(), this, "projectNameField", tr("Project name"));
    sheetChrome::captionedRow(styles(), this, form, tr("Name"))->addWidget(name_, 1);
    auto* folderRow = sheetChrome::captionedRow(styles(), this, form, tr("Folder"));
    path_ = sheetChrome::lineField(styles(), this, "projectFolderField", tr("Existing project folder"));
    folderRow->addWidget(path_, 1);
    auto* choose = sheetChrome::plainButton(this, tr("Choose"), "folder");
    choose->setObjectName("chooseFolderButton");
    folderRow->addWidget(choose);
    scan_ = sheetChrome::plainButton(this, tr("Scan"), "magnifyingglass");
    scan_->setObjectName("scanButton");
    folderRow->addWidget(scan_);
    layout->addWidget(sheetChrome::divider(this));

    auto* detected = addNestedLayout<QVBoxLayout>(layout);
    // Kept so render() can change this section's stretch in the content layout.
    detected_ = detected;
    detected->setSpacing(12);
    auto* heading = addNestedLayout<QHBoxLayout>(detected);
    heading->setSpacing(8);
    const QFont headlineFont = style::font(Font::headline);
    // The symbol is as tall as a line of the headline font, so it matches the heading text beside
    // it.
    heading->addWidget(sheetChrome::symbolLabel(this, "doc.text.magnifyingglass", EnvColor::ink,
                                                QFontMetrics(headlineFont).height()));
    heading->addWidget(headline(styles(), this, tr("Detected dotenv files")));
    heading->addStretch(1);
    status_ = sheetChrome::caption(styles(), this);
    status_->setObjectName("scanStatusLabel");
    heading->addWidget(status_);
    auto* hint =
        sheetChrome::plainLabel(this, tr("Scanning only runs after you approve this folder. Documents, "
                                         "Downloads, and custom directories are supported."));
    hint->setObjectName("scanHint");
    hint->setFont(style::font(Font::caption));
    hint->setWordWrap(true);
    sheetChrome::textColor(styles(), hint, EnvColor::muted);
    detected->addWidget(hint);

    // Page order matters: render() shows index 0 for scanning, 1 for the state message and 2 for
    // the results.
    panels_ = makeOwned<QStackedWidget>(static_cast<QWidget*>(this));
    panels_->setObjectName("detectedPanels");

    auto* scanning = sheetChrome::roundedFill(styles(), panels_, QStringLiteral("scanningPanel"), 0.55);
    auto* scanningLayout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(scanning));
    scanningLayout->setContentsMargins(14, 14, 14, 14);
    scanningLayout->setSpacing(10);
    auto* scanningRow = addNestedLayout<QHBoxLayout>(scanningLayout);
    scanningRow->setSpacing(10);
    auto* spinner = makeOwned<QProgressBar>(static_cast<QWidget*>(scanning));
    spinner->setObjectName("scanProgress");
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    scanningRow->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* scanningTexts = addNestedLayout<QVBoxLayout>(scanningRow, 1);
    scanningTexts->setSpacing(3);
    scanningTexts->addWidget(headline(styles(), scanning, tr("Scanning for .env files")));
    progressLine_ = sheetChrome::plainLabel(scanning);
    progressLine_->setObjectName("progressLine");
    progressLine_->setFont(style::font(Font::caption));
    sheetChrome::textColor(styles(), progressLine_, EnvColor::muted);
    scanningTexts->addWidget(progressLine_);
    auto* cancelScan = sheetChrome::plainButton(scanning, tr("Cancel"), "xmark");
    cancelScan->setObjectName("cancelScanButton");
    scanningRow->addWidget(cancelScan);
    // The path being scanned, elided in the middle so long paths fit on one line.
    currentPath_ = makeOwned<ElidedLabel>(static_cast<QWidget*>(scanning), 1, ElidedLabel::Elision::middle);
    currentPath_->setObjectName("currentPathLabel");
    currentPath_->setFont(style::font(Font::caption, QFont::Normal, true));
    currentPath_->setColor(EnvColor::muted);
    scanningLayout->addWidget(currentPath_);
    scanningLayout->addStretch(1);
    panels_->addWidget(scanning);

    auto* state = sheetChrome::roundedFill(styles(), panels_, QStringLiteral("statePanel"), 0.55);
    auto* stateLayout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(state));
    stateLayout->setContentsMargins(14, 14, 14, 14);
    stateLayout->setSpacing(8);
    stateTitle_ = headline(styles(), state);
    stateTitle_->setObjectName("stateTitle");
    stateLayout->addWidget(stateTitle_);
    stateMessage_ = sheetChrome::plainLabel(state);
    stateMessage_->setObjectName("stateMessage");
    stateMessage_->setWordWrap(true);
    sheetChrome::textColor(styles(), stateMessage_, EnvColor::muted);
    stateLayout->addWidget(stateMessage_);
    stateLayout->addStretch(1);
    panels_->addWidget(state);

    auto* resultsPage = makeOwned<QWidget>(static_cast<QWidget*>(panels_));
    resultsPage->setObjectName("resultsPanel");
    auto* resultsLayout = makeOwned<QVBoxLayout>(resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(12);
    auto* toolbar = addNestedLayout<QHBoxLayout>(resultsLayout);
    toolbar->setSpacing(10);
    auto* selectAllButton = sheetChrome::checkSquareButton(styles(), resultsPage, tr("Select All"));
    selectAllButton->setObjectName("selectAllButton");
    toolbar->addWidget(selectAllButton);
    auto* clearButton = sheetChrome::borderlessButton(styles(), resultsPage, tr("Clear"), "square");
    clearButton->setObjectName("clearButton");
    toolbar->addWidget(clearButton);
    toolbar->addStretch(1);
    auto* picker = makeOwned<QWidget>(resultsPage);
    picker->setObjectName("detectedViewPicker");
    picker->setAccessibleName(tr("Detected view"));
    picker->setFixedWidth(230);
    projectsMode_ = makeOwned<QToolButton>(picker);
    projectsMode_->setObjectName("projectsModeButton");
    allNamesMode_ = makeOwned<QToolButton>(picker);
    allNamesMode_->setObjectName("allNamesModeButton");
    // Each mode button paired with its title and symbol name, set up in the loop below.
    const std::pair<QToolButton*, std::pair<QString, std::string_view>> segments[] = {
        {projectsMode_, {tr("Projects"), "folder"}}, {allNamesMode_, {tr("All Names"), "textformat"}}};
    for (const auto& [button, look] : segments) {
        button->setText(look.first);
        button->setIcon(style::symbol(look.second));
        style::setSymbol(button, look.second);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    segmentedPicker::join(styles(), *picker, {projectsMode_, allNamesMode_});
    // Only an initial look; render() sets both checked states from mode_.
    projectsMode_->setChecked(true);
    toolbar->addWidget(picker);
    // As high as the sheet leaves it: with a cap, a few found names would already need paging.
    auto* listFill = sheetChrome::roundedFill(styles(), resultsPage, QStringLiteral("resultsFill"), 0.35);
    auto* listLayout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(listFill));
    listLayout->setContentsMargins(0, 0, 0, 0);
    results_ = makeOwned<UploadResultsView>(static_cast<QWidget*>(listFill));
    results_->setObjectName("uploadResults");
    results_->setAccessibleName(tr("Detected dotenv files"));
    listLayout->addWidget(results_);
    resultsLayout->addWidget(listFill, 1);
    panels_->addWidget(resultsPage);
    detected->addWidget(panels_, 1);
    // Outside the panels: a file may hold nothing but a multi-line value.
    multiLineNote_ = sheetChrome::plainLabel(this);
    multiLineNote_->setObjectName("multiLineValuesNote");
    multiLineNote_->setFont(style::font(Font::caption));
    multiLineNote_->setWordWrap(true);
    sheetChrome::textColor(styles(), multiLineNote_, EnvColor::muted);
    detected->addWidget(multiLineNote_);

    layout->addStretch(0);
    auto* footer = addFooter({28, 18, 28, 28});
    auto* cancel = sheetChrome::plainButton(this, tr("Cancel"));
    cancel->setObjectName("cancelButton");
    footer->addWidget(cancel);
    footer->addStretch(1);
    upload_ = sheetChrome::prominentButton(styles(), this, tr("Upload"), "checkmark");
    upload_->setObjectName("uploadButton");
    footer->addWidget(upload_);
    // Called after every button exists, including those inside the stacked pages, since the search
    // covers all child push buttons.
    disarmDefaultButtons();

    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit projectNameEdited(qtText::toStdString(text)); });
    connect(path_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit projectPathEdited(qtText::toStdString(text)); });
    connect(choose, &QPushButton::clicked, this, &UploadExistingProjectDialog::chooseFolderRequested);
    connect(scan_, &QPushButton::clicked, this, &UploadExistingProjectDialog::scanRequested);
    connect(cancelScan, &QPushButton::clicked, this, &UploadExistingProjectDialog::cancelScanRequested);
    connect(cancel, &QPushButton::clicked, this, &UploadExistingProjectDialog::cancelRequested);
    connect(upload_, &QPushButton::clicked, this, &UploadExistingProjectDialog::uploadRequested);
    // A title-bar close or a quit counts as Cancel.
    connect(this, &SheetDialog::closeRequested, this, &UploadExistingProjectDialog::cancelRequested);
    connect(selectAllButton, &QToolButton::clicked, this,
            [this] { emit selectionEdited(selectAll(inputs_.choices)); });
    connect(clearButton, &QToolButton::clicked, this, [this] { emit selectionEdited({}); });
    connect(results_, &UploadResultsView::selectionEdited, this,
            &UploadExistingProjectDialog::selectionEdited);
    connect(projectsMode_, &QToolButton::clicked, this,
            [this] { setMode(UploadDetectedViewMode::projects); });
    connect(allNamesMode_, &QToolButton::clicked, this,
            [this] { setMode(UploadDetectedViewMode::allNames); });
    // Drawn once from empty inputs, so the sheet is consistent before the first setInputs.
    render();
}

void UploadExistingProjectDialog::setInputs(const UploadInputs& inputs) {
    inputs_ = inputs;
    render();
}

void UploadExistingProjectDialog::restyle() {
    // Only the result list keeps colours that the themed styles do not reapply.
    results_->restyle();
}

void UploadExistingProjectDialog::setMode(UploadDetectedViewMode mode) {
    // The view mode stays in the sheet: it is not sent to the presenter and survives each
    // setInputs.
    mode_ = mode;
    render();
}

const DotenvScanState& UploadExistingProjectDialog::scanState() const {
    // Without a scan state in the inputs, the sheet draws as if idle.
    static const DotenvScanState idle = scanstate::Idle{};
    return inputs_.scanState ? *inputs_.scanState : idle;
}

void UploadExistingProjectDialog::render() {
    const DotenvScanState& scanState = this->scanState();
    // Each keystroke comes back here through the presenter, so both fields are rewritten from the
    // echoed text after every edit.
    sheetChrome::setTextIfDifferent(name_, inputs_.projectName);
    sheetChrome::setTextIfDifferent(path_, inputs_.projectPath);
    const bool scanning = std::holds_alternative<scanstate::Scanning>(scanState);
    scan_->setText(scanning ? tr("Scanning") : tr("Scan"));
    // While a scan runs, Scan reads "Scanning" and cannot start another.
    scan_->setEnabled(!scanning);
    status_->setText(qtText::toQString(scanStatusText(scanState, inputs_.choices, inputs_.selection)));

    // The page depends on the scan state and on whether any choices exist.
    switch (detectedPanel(scanState, !inputs_.choices.empty())) {
    case DetectedPanel::scanning: {
        // Relies on detectedPanel choosing this case only for a Scanning state; std::get throws on
        // any other.
        const auto& progress = std::get<scanstate::Scanning>(scanState).progress;
        progressLine_->setText(qtText::toQString(progressLine(progress)));
        currentPath_->setText(qtText::toQString(progress.currentPath));
        // The path line is hidden when the scan reports no current path.
        currentPath_->setVisible(!progress.currentPath.empty());
        panels_->setCurrentIndex(0);
        break;
    }
    case DetectedPanel::statePanel: {
        const auto texts = statePanelTexts(scanState);
        stateTitle_->setText(qtText::toQString(texts.title));
        stateMessage_->setText(qtText::toQString(texts.message));
        panels_->setCurrentIndex(1);
        break;
    }
    case DetectedPanel::results:
        panels_->setCurrentIndex(2);
        break;
    }
    // The result list takes the room down to the footer; a panel keeps its own height above the gap.
    static_cast<QBoxLayout*>(content()->layout())
        ->setStretchFactor(detected_, panels_->currentIndex() == 2 ? 1 : 0);
    {
        // Blocked so that setting the checked states from mode_ sends nothing to the picker's own
        // connections.
        const QSignalBlocker projects(projectsMode_);
        const QSignalBlocker allNames(allNamesMode_);
        projectsMode_->setChecked(mode_ == UploadDetectedViewMode::projects);
        allNamesMode_->setChecked(mode_ == UploadDetectedViewMode::allNames);
    }
    const auto* completed = std::get_if<scanstate::Completed>(&scanState);
    // The note is built only from a completed scan's files; any other state clears and hides it.
    const std::string leftOut =
        completed ? statuses::multiLineValuesLeftOut(completed->files) : std::string();
    multiLineNote_->setText(qtText::toQString(leftOut));
    multiLineNote_->setVisible(!leftOut.empty());
    // Choices are set before ticks, so the ticks apply to the current list.
    results_->setChoices(inputs_.choices, mode_);
    results_->setTicked(inputs_.selection);
    // Upload is enabled only when canUpload accepts the name, path, scan state, choices and
    // selection together.
    upload_->setEnabled(
        canUpload(inputs_.projectName, inputs_.projectPath, scanState, inputs_.choices, inputs_.selection));
}

} // namespace quorvel
