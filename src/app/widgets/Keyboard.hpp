#pragma once

class QWidget;

namespace quorvel::keyboard {

// Whether `control` lies under `root` (or is it), within its window, and takes keys now: shown, enabled and
// reached by Tab.
bool takesKeys(const QWidget* control, const QWidget& root);

// The first control under `root`, in the Tab order, that takes keys now; null when there is none.
QWidget* firstControl(QWidget& root);

} // namespace quorvel::keyboard
