/*
 * Builds a MainWindow over the model and returns it, also viewed as its context.
 */
#include "app/window/ShellWindow.hpp"

#include "app/window/MainWindow.hpp"

namespace quorvel {

ShellWindow makeShellWindow(AppModel& model) {
    auto window = std::make_unique<MainWindow>(model);
    WindowContext* context = window.get();
    return {std::move(window), context};
}

} // namespace quorvel
