#pragma once

#include "app/widgets/Style.hpp"
#include "app/window/VariableTable.hpp"
#include "core/support/Date.hpp"

#include <functional>

class QLabel;
class QMainWindow;
class QMessageBox;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QWidget;

namespace quorvel {

class FocusState;
class UnlockGate;
class VaultHeader;
class VaultSidebar;
class WindowToolbar;

// The main window's widgets, all owned by the window: the split view of the sidebar and the workspace under
// the lock card (in a scroll area, for a screen smaller than they need), the slots the pieces install
// themselves into (placeholders until then), the status line and the error alert.
struct WindowFrame {
    QWidget* root = nullptr;
    QSplitter* splitView = nullptr;
    UnlockGate* gate = nullptr;
    VaultSidebar* sidebar = nullptr;
    WindowToolbar* toolbar = nullptr;
    VaultHeader* header = nullptr;
    VariableTable* table = nullptr;
    QStackedWidget* bottomSlot = nullptr;
    QWidget* editModePrompt = nullptr;
    QPushButton* addVariablesPrompt = nullptr;
    QWidget* addVariableBar = nullptr;
    QStackedWidget* inspectorSlot = nullptr;
    QWidget* inspector = nullptr;
    QWidget* collapsedInspector = nullptr;
    QLabel* status = nullptr;
    QMessageBox* alert = nullptr;
};

// Builds the frame into `window`; its fills and style sheets go into `styles`.
WindowFrame buildWindowFrame(QMainWindow& window, FocusState& focus, style::ThemedStyles& styles, Clock now,
                             std::function<VariableTable::Markers()> markers);

} // namespace quorvel
