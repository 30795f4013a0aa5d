#pragma once

#include <vector>

class QButtonGroup;
class QToolButton;
class QWidget;

namespace quorvel::style {
class ThemedStyles;
}

namespace quorvel::segmentedPicker {

// The checkable tool buttons `segments`, children of `picker`, joined into one control of segments side by
// side: one exclusive group, the outer corners rounded and the chosen segment in the accent's soft fill, so
// that the choice shows in either appearance. The picker needs an object name, which its style sheet keys on.
QButtonGroup& join(style::ThemedStyles& styles, QWidget& picker, const std::vector<QToolButton*>& segments);

} // namespace quorvel::segmentedPicker
