/*
 * Builds the main window's widget tree and returns pointers to its parts in a WindowFrame.
 * buildWindowFrame makes a scroll area whose root widget holds a one-cell grid, with the
 * sidebar/workspace splitter and the unlock gate stacked in that cell, and then adds the status
 * label and the error alert. FrameBuilder assembles the workspace column and the inspector slot,
 * writing each widget it makes straight into the frame it was given by reference. Every widget is
 * created with makeOwned under a parent, so the frame only points at widgets whose lifetime the Qt
 * parent chain controls.
 */
#include "app/window/WindowFrame.hpp"

#include "app/theme/EnvDivider.hpp"
#include "app/theme/FocusState.hpp"
#include "app/widgets/PageStack.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/UnlockGate.hpp"
#include "app/window/VaultHeader.hpp"
#include "app/window/VaultSidebar.hpp"
#include "app/window/WindowPlacement.hpp"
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
#include <algorithm>

namespace quorvel {

namespace {

// Holds references to the frame being filled, the focus state and the style registry, so it must
// not outlive them; buildWindowFrame keeps it on its own stack.
class FrameBuilder {
public:
    FrameBuilder(WindowFrame& frame, FocusState& focus, style::ThemedStyles& styles)
        : frame_(frame), focus_(focus), styles_(styles) {}

    QWidget* workspace(QWidget* parent, Clock now, std::function<VariableTable::Markers()> markers);

private:
    QStackedWidget* bottomSlot(QWidget* parent);
    QStackedWidget* inspectorSlot(QWidget* parent);
    QWidget* placeholder(QWidget* parent, const char* objectName);

    WindowFrame& frame_;
    FocusState& focus_;
    style::ThemedStyles& styles_;
};

// A horizontal divider separates rows stacked in a column; a vertical one separates widgets side
// by side in a row.
void addDivider(QBoxLayout* layout, QWidget* parent, EnvDivider::Axis axis) {
    layout->addWidget(makeOwned<EnvDivider>(parent, axis));
}

// The row holds the column, which takes all spare width through stretch 1, and the inspector slot,
// whose pages have fixed widths. The column runs toolbar, header, table and bottom slot, with a
// divider between each pair.
QWidget* FrameBuilder::workspace(QWidget* parent, Clock now,
                                 std::function<VariableTable::Markers()> markers) {
    auto* workspace = makeOwned<QWidget>(parent);
    workspace->setObjectName("mainWorkspace");
    auto* row = makeOwned<QHBoxLayout>(workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = makeOwned<QWidget>(workspace);
    column->setObjectName("workspaceColumn");
    column->setMinimumWidth(0);
    styles_.fill(column, EnvColor::panel);
    auto* columnLayout = makeOwned<QVBoxLayout>(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    frame_.toolbar = makeOwned<WindowToolbar>(column);
    columnLayout->addWidget(frame_.toolbar);
    addDivider(columnLayout, column, EnvDivider::Axis::horizontal);
    frame_.header = makeOwned<VaultHeader>(column, focus_);
    columnLayout->addWidget(frame_.header);
    addDivider(columnLayout, column, EnvDivider::Axis::horizontal);
    // `now` and `markers` are moved into the table, so the caller's copies are spent here. Stretch
    // 1 gives the table all the column's spare height.
    frame_.table = makeOwned<VariableTable>(column, std::move(now), std::move(markers));
    columnLayout->addWidget(frame_.table, 1);
    addDivider(columnLayout, column, EnvDivider::Axis::horizontal);
    columnLayout->addWidget(bottomSlot(column));
    row->addWidget(column, 1);
    addDivider(row, workspace, EnvDivider::Axis::vertical);
    row->addWidget(inspectorSlot(workspace));
    return workspace;
}

// The edit-mode prompt, and the add-variable bar's slot once the window is in edit mode.
QStackedWidget* FrameBuilder::bottomSlot(QWidget* parent) {
    auto* bottom = makeOwned<PageStack>(parent);
    bottom->setObjectName("bottomSlot");
    // A Maximum vertical policy keeps the bottom slot at its size hint, so the rest of the height
    // goes to the table above it.
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* prompt = placeholder(bottom, "editModePrompt");
    auto* promptLayout = makeOwned<QHBoxLayout>(prompt);
    promptLayout->setContentsMargins(12, 12, 12, 12);
    promptLayout->addStretch(1);
    auto* promptButton =
        makeOwned<QPushButton>(prompt, QCoreApplication::translate("quorvel::MainWindow", "Add Variables"));
    promptButton->setObjectName("addVariablesPromptButton");
    promptButton->setAutoDefault(false);
    promptButton->setToolTip(
        QCoreApplication::translate("quorvel::MainWindow", "Add a variable or paste dotenv lines"));
    promptButton->setFont(style::font(style::Font::headline));
    styles_.sheet(promptButton, [] {
        return QStringLiteral(
                   "QPushButton { padding: 6px 12px; color: %1; background: %2; border: 1px solid %3;"
                   " border-radius: 6px; }")
            .arg(style::css(style::color(EnvColor::ink)), style::css(style::color(EnvColor::panel)),
                 style::css(style::color(EnvColor::separator)));
    });
    Symbols::apply(*promptButton, "key.fill");
    frame_.addVariablesPrompt = promptButton;
    promptLayout->addWidget(frame_.addVariablesPrompt);
    frame_.editModePrompt = prompt;
    // The prompt is added first, so it is page 0 and shows until the stack is switched. The
    // add-variable bar is page 1 and stays an empty placeholder until its piece installs itself.
    bottom->addWidget(frame_.editModePrompt);
    frame_.addVariableBar = placeholder(bottom, "addVariableBar");
    bottom->addWidget(frame_.addVariableBar);
    frame_.bottomSlot = bottom;
    return bottom;
}

// The inspector and its collapsed strip.
QStackedWidget* FrameBuilder::inspectorSlot(QWidget* parent) {
    auto* inspectorSlot = makeOwned<PageStack>(parent);
    inspectorSlot->setObjectName("inspectorSlot");
    auto* inspector = makeOwned<QScrollArea>(inspectorSlot);
    inspector->setObjectName("inspector");
    // The inspector is 360 wide and the collapsed strip 54, whichever page is shown. Splitter
    // resizing never changes the inspector's width; only the column grows or shrinks.
    inspector->setFixedWidth(360);
    inspector->setFrameShape(QFrame::NoFrame);
    styles_.fill(inspector, EnvColor::canvas);
    frame_.inspector = inspector;
    inspectorSlot->addWidget(frame_.inspector);
    auto* collapsed = placeholder(inspectorSlot, "collapsedInspector");
    collapsed->setFixedWidth(54);
    frame_.collapsedInspector = collapsed;
    inspectorSlot->addWidget(frame_.collapsedInspector);
    frame_.inspectorSlot = inspectorSlot;
    return inspectorSlot;
}

// An empty page painted with the canvas color and given a findable object name. It marks a slot
// that a piece fills later.
QWidget* FrameBuilder::placeholder(QWidget* parent, const char* objectName) {
    auto* page = makeOwned<QWidget>(parent);
    page->setObjectName(objectName);
    styles_.fill(page, EnvColor::canvas);
    return page;
}

// The status label takes stretch 1 to span the status bar. Plain text makes messages show
// literally, even when they look like markup.
void buildStatusAndAlert(QMainWindow& window, WindowFrame& frame) {
    frame.status = makeOwned<QLabel>(window.statusBar());
    frame.status->setObjectName("statusLabel");
    frame.status->setTextFormat(Qt::PlainText);
    window.statusBar()->addWidget(frame.status, 1);

    frame.alert = makeOwned<QMessageBox>(&window);
    frame.alert->setObjectName("errorAlert");
    frame.alert->setWindowTitle(QStringLiteral("Quorvel"));
    frame.alert->setTextFormat(Qt::PlainText);
    frame.alert->setStandardButtons(QMessageBox::Ok);
    // Window-modal: the alert blocks only this window, to which it is parented, not the whole
    // application.
    frame.alert->setWindowModality(Qt::WindowModal);
}

} // namespace

WindowFrame buildWindowFrame(QMainWindow& window, FocusState& focus, style::ThemedStyles& styles, Clock now,
                             std::function<VariableTable::Markers()> markers) {
    WindowFrame frame;
    FrameBuilder builder(frame, focus, styles);
    // The content keeps the room its rows need; a window made smaller than that, on a small screen,
    // scrolls it instead of laying controls over each other.
    auto* scroll = makeOwned<QScrollArea>(&window);
    scroll->setObjectName("rootScrollArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A frame, not a control: a click or Tab goes to what it holds.
    scroll->setFocusPolicy(Qt::NoFocus);
    frame.root = makeOwned<QWidget>(scroll);
    frame.root->setObjectName("rootLayer");
    styles.fill(frame.root, EnvColor::canvas);
    auto* grid = makeOwned<QGridLayout>(frame.root);
    grid->setContentsMargins(0, 0, 0, 0);

    // Uncollapsible children stop a drag from hiding the sidebar or the workspace entirely.
    frame.splitView = makeOwned<QSplitter>(frame.root, Qt::Horizontal);
    frame.splitView->setObjectName("splitView");
    frame.splitView->setChildrenCollapsible(false);
    frame.splitView->setHandleWidth(1);
    frame.sidebar = makeOwned<VaultSidebar>(frame.splitView, focus);
    frame.splitView->addWidget(frame.sidebar);
    frame.splitView->addWidget(builder.workspace(frame.splitView, std::move(now), std::move(markers)));
    frame.splitView->setStretchFactor(0, 0);
    frame.splitView->setStretchFactor(1, 1);
    // The sidebar starts as narrow as its controls allow: the workspace's rows want the room.
    const int sidebarWidth =
        std::max(frame.sidebar->minimumWidth(), frame.sidebar->minimumSizeHint().width());
    // The split is computed against the default window width. For a sidebar whose minimum hint is
    // 260, the sizes are 260 and 1180 − 260 = 920. The splitter later fits these to its real
    // width, and the stretch factors send extra width to the workspace.
    frame.splitView->setSizes({sidebarWidth, defaultWindowSize.width() - sidebarWidth});
    grid->addWidget(frame.splitView, 0, 0);

    frame.gate = makeOwned<UnlockGate>(frame.root);
    // The gate shares grid cell (0, 0) with the splitter. It is added later, so it lies on top of
    // it, centered.
    grid->addWidget(frame.gate, 0, 0, Qt::AlignCenter);
    // The root is handed over only once its layout is complete. With widgetResizable set, the root
    // follows the viewport's size but never goes below its minimum, and scrolls instead.
    scroll->setWidget(frame.root);
    window.setCentralWidget(scroll);
    // The status bar and alert come last; statusBar() creates the window's bar if it has none yet.
    buildStatusAndAlert(window, frame);
    return frame;
}

} // namespace quorvel
