#pragma once

#include <QSize>

class QMainWindow;

namespace quorvel {

// The size the main window opens at, where the screen has room for it.
inline constexpr QSize defaultWindowSize(1180, 760);

// Shrinks the content's smallest size to what the window's screen has free, so that a small or scaled
// screen shows the whole window, and with `resizeToFit` the window's size too.
void fitWindowToScreen(QMainWindow& window, bool resizeToFit);

} // namespace quorvel
