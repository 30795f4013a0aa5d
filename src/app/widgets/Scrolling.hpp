#pragma once

class QScrollArea;
class QWidget;

namespace quorvel::scrolling {

// Scrolls every scroll area around `control`, the innermost first, until it is in view: a list that scrolls
// inside a scrolling pane shows the control itself, and the pane then moves only as far as the part the list
// shows, so the pane's top stays put while the list has room. Wider or taller than a view, its leading part.
void reveal(const QWidget& control);

// From now on the control under `area` that takes the focus is revealed, whichever way the focus comes:
// Tab from outside passes no scroll area, and a program's setFocus scrolls nothing by itself.
void revealFocused(QScrollArea& area);

} // namespace quorvel::scrolling
