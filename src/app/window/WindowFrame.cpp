#include "app/window/WindowFrame.hpp"

#include "app/theme/EnvDivider.hpp"
#include "app/theme/FocusState.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/UnlockGate.hpp"
#include "app/window/VaultHeader.hpp"
#include "app/window/VaultSidebar.hpp"
#include "app/window/WindowToolbar.hpp"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace quorvel {

namespace {

class FrameBuilder {
public:
    FrameBuilder(WindowFrame& frame, FocusState& focus, style::ThemedStyles& styles)
        : frame_(frame), focus_(focus), styles_(styles) {}

    std::unique_ptr<QWidget> workspace(Clock now, std::function<VariableTable::Markers()> markers);

private:
    std::unique_ptr<QStackedWidget> bottomSlot();
    std::unique_ptr<QStackedWidget> inspectorSlot();
    std::unique_ptr<QWidget> placeholder(const char* objectName);

    WindowFrame& frame_;
    FocusState& focus_;
    style::ThemedStyles& styles_;
};

std::unique_ptr<EnvDivider> divider(EnvDivider::Axis axis) {
    return std::make_unique<EnvDivider>(axis);
}

std::unique_ptr<QWidget> FrameBuilder::workspace(Clock now, std::function<VariableTable::Markers()> markers) {
    auto workspace = std::make_unique<QWidget>();
    workspace->setObjectName("mainWorkspace");
    auto row = std::make_unique<QHBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto column = std::make_unique<QWidget>();
    column->setObjectName("workspaceColumn");
    column->setMinimumWidth(0);
    styles_.fill(column.get(), EnvColor::panel);
    auto columnLayout = std::make_unique<QVBoxLayout>();
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    frame_.toolbar = std::make_unique<WindowToolbar>().release();
    columnLayout->addWidget(frame_.toolbar);
    columnLayout->addWidget(divider(EnvDivider::Axis::horizontal).release());
    frame_.header = std::make_unique<VaultHeader>(focus_).release();
    columnLayout->addWidget(frame_.header);
    columnLayout->addWidget(divider(EnvDivider::Axis::horizontal).release());
    frame_.table = std::make_unique<VariableTable>(std::move(now), std::move(markers)).release();
    columnLayout->addWidget(frame_.table, 1);
    columnLayout->addWidget(divider(EnvDivider::Axis::horizontal).release());
    columnLayout->addWidget(bottomSlot().release());
    column->setLayout(columnLayout.release());
    row->addWidget(column.release(), 1);
    row->addWidget(divider(EnvDivider::Axis::vertical).release());
    row->addWidget(inspectorSlot().release());
    workspace->setLayout(row.release());
    return workspace;
}

// The edit-mode prompt, and the add-variable bar's slot once the window is in edit mode.
std::unique_ptr<QStackedWidget> FrameBuilder::bottomSlot() {
    auto bottom = std::make_unique<QStackedWidget>();
    bottom->setObjectName("bottomSlot");
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto prompt = placeholder("editModePrompt");
    auto promptLayout = std::make_unique<QHBoxLayout>();
    promptLayout->setContentsMargins(12, 12, 12, 12);
    promptLayout->addStretch(1);
    auto promptButton =
        std::make_unique<QPushButton>(QCoreApplication::translate("quorvel::MainWindow", "Add Variables"));
    promptButton->setObjectName("addVariablesPromptButton");
    promptButton->setAutoDefault(false);
    promptButton->setToolTip(
        QCoreApplication::translate("quorvel::MainWindow", "Add a variable or paste dotenv lines"));
    promptButton->setFont(style::font(style::Font::headline));
    styles_.sheet(promptButton.get(), [] {
        return QStringLiteral(
                   "QPushButton { padding: 6px 12px; color: %1; background: %2; border: 1px solid %3;"
                   " border-radius: 6px; }")
            .arg(style::css(style::color(EnvColor::ink)), style::css(style::color(EnvColor::panel)),
                 style::css(style::color(EnvColor::separator)));
    });
    Symbols::apply(*promptButton, "key.fill");
    frame_.addVariablesPrompt = promptButton.release();
    promptLayout->addWidget(frame_.addVariablesPrompt);
    prompt->setLayout(promptLayout.release());
    frame_.editModePrompt = prompt.release();
    bottom->addWidget(frame_.editModePrompt);
    frame_.addVariableBar = placeholder("addVariableBar").release();
    bottom->addWidget(frame_.addVariableBar);
    frame_.bottomSlot = bottom.get();
    return bottom;
}

// The inspector and its collapsed strip.
std::unique_ptr<QStackedWidget> FrameBuilder::inspectorSlot() {
    auto inspectorSlot = std::make_unique<QStackedWidget>();
    inspectorSlot->setObjectName("inspectorSlot");
    auto inspector = std::make_unique<QScrollArea>();
    inspector->setObjectName("inspector");
    inspector->setFixedWidth(360);
    inspector->setFrameShape(QFrame::NoFrame);
    styles_.fill(inspector.get(), EnvColor::canvas);
    frame_.inspector = inspector.release();
    inspectorSlot->addWidget(frame_.inspector);
    auto collapsed = placeholder("collapsedInspector");
    collapsed->setFixedWidth(54);
    frame_.collapsedInspector = collapsed.release();
    inspectorSlot->addWidget(frame_.collapsedInspector);
    frame_.inspectorSlot = inspectorSlot.get();
    return inspectorSlot;
}

std::unique_ptr<QWidget> FrameBuilder::placeholder(const char* objectName) {
    auto page = std::make_unique<QWidget>();
    page->setObjectName(objectName);
    styles_.fill(page.get(), EnvColor::canvas);
    return page;
}

void buildStatusAndAlert(QMainWindow& window, WindowFrame& frame) {
    auto status = std::make_unique<QLabel>();
    status->setObjectName("statusLabel");
    status->setTextFormat(Qt::PlainText);
    frame.status = status.release();
    window.statusBar()->addWidget(frame.status, 1);

    frame.alert = makeOwned<QMessageBox>(&window);
    frame.alert->setObjectName("errorAlert");
    frame.alert->setWindowTitle(QStringLiteral("Quorvel"));
    frame.alert->setTextFormat(Qt::PlainText);
    frame.alert->setStandardButtons(QMessageBox::Ok);
    frame.alert->setWindowModality(Qt::WindowModal);
}

} // namespace

WindowFrame buildWindowFrame(QMainWindow& window, FocusState& focus, style::ThemedStyles& styles, Clock now,
                             std::function<VariableTable::Markers()> markers) {
    WindowFrame frame;
    FrameBuilder builder(frame, focus, styles);
    auto root = std::make_unique<QWidget>();
    root->setObjectName("rootLayer");
    root->setMinimumSize(1080, 680);
    styles.fill(root.get(), EnvColor::canvas);
    auto grid = std::make_unique<QGridLayout>();
    grid->setContentsMargins(0, 0, 0, 0);

    auto split = std::make_unique<QSplitter>(Qt::Horizontal);
    split->setObjectName("splitView");
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    frame.sidebar = std::make_unique<VaultSidebar>(focus).release();
    split->addWidget(frame.sidebar);
    split->addWidget(builder.workspace(std::move(now), std::move(markers)).release());
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 880});
    frame.splitView = split.release();
    grid->addWidget(frame.splitView, 0, 0);

    frame.gate = std::make_unique<UnlockGate>().release();
    grid->addWidget(frame.gate, 0, 0, Qt::AlignCenter);
    root->setLayout(grid.release());
    frame.root = root.release();
    window.setCentralWidget(frame.root);
    buildStatusAndAlert(window, frame);
    return frame;
}

} // namespace quorvel
