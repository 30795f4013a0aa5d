#pragma once

#include <string>
#include <vector>

class QWidget;

namespace quorvel::testing {

// What a person would see go wrong in the laid-out widgets under `root`, shown: two visible sibling
// controls whose rectangles intersect, a control reaching out of its parent (and so cut off), a label whose
// text is wider than its room by its font metrics, an elided label that leaves part of its text out or is
// lower than its lines, a button narrower or lower than its smallest hint. The
// pages scrolled inside a scroll area are left to it. Each fault is one line naming the widgets.
std::vector<std::string> layoutFaults(const QWidget& root);

// The empty height under the lowest visible control inside `widget`.
int emptyBandBelow(const QWidget& widget);

} // namespace quorvel::testing
