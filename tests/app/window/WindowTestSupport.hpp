#pragma once

#include "app/support/WindowHarness.hpp"

#include <QString>
#include <QWidget>
#include <vector>

namespace quorvel::testing {

// A window test: the window harness under gtest.
class WindowFixture : public ::testing::Test, public WindowHarness {};

// Every text a person or an assistive tool could read anywhere in the widget tree: texts, placeholders,
// tooltips, accessible names and descriptions, window titles, and every role of every item model shown.
// Password fields are left out: they hold the typed value by design and show only their echo.
std::vector<QString> visibleTexts(QWidget& root);

} // namespace quorvel::testing
