#pragma once

#include <QMainWindow>
#include <memory>

namespace quorvel {

class AppModel;
class WindowContext;

// The main window as the shell holds it: a plain QMainWindow to show, raise and hang the menu on, and its
// context, through which the shell flushes the window's settings at quit.
struct ShellWindow {
    std::unique_ptr<QMainWindow> window;
    // Owned by `window`.
    WindowContext* context = nullptr;
};

ShellWindow makeShellWindow(AppModel& model);

} // namespace quorvel
