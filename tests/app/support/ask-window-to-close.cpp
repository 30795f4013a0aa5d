// Asks an X window to close as a window manager's close button does: ask-window-to-close WINDOW-ID, on
// $DISPLAY. For the scripts that drive the real program on Xvfb, where no window manager runs.
#include "app/support/WindowManagerStandIn.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
    const char* display = std::getenv("DISPLAY");
    if (argc != 2 || display == nullptr) {
        std::fprintf(stderr, "usage: DISPLAY=... ask-window-to-close WINDOW-ID\n");
        return 2;
    }
    quorvel::WindowManagerStandIn manager(display);
    if (!manager.connected()) {
        std::fprintf(stderr, "ask-window-to-close: cannot open display %s\n", display);
        return 1;
    }
    manager.askToClose(static_cast<std::uint32_t>(std::stoul(argv[1], nullptr, 0)));
    return 0;
}
