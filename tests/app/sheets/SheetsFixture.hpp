#pragma once

#include "app/support/WindowHarness.hpp"
#include "app/window/SheetPresenter.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QWidget>
#include <filesystem>
#include <string>

namespace quorvel::testing {

// The main window with its sheets over a model with the plain-file store and a home folder of the test's
// own. The tutorial counts as seen unless a test clears it. Seed before the first window().
class SheetsFixture : public ::testing::Test, public WindowHarness {
protected:
    SheetsFixture();

    // Shown and unlocked on first use.
    MainWindow& shownWindow();
    SheetPresenter& presenter() { return shownWindow().sheets(); }
    WindowState& state() { return shownWindow().windowState(); }
    bool hasSeenWelcomeTutorial() const { return settings->value("hasSeenWelcomeTutorial", false).toBool(); }

    // Presses a sidebar button ("createProjectButton", "uploadProjectButton") and renders.
    void openFromSidebar(const char* name);
    std::string textOf(QWidget* sheet, const char* name);

    // The export sheet over vaults of 1, 21 and 200 variables, at its size on this screen: no scrolling of
    // its own where the screen has room for it, the list scrolling instead, and the title where it was
    // while Tab goes through every tick. Writes a screenshot of each, named after `screen`.
    void expectTheExportListTakesTheRoom(const QString& screen);

    std::filesystem::path home;
    ScopedEnvironment homeVariable;
};

} // namespace quorvel::testing
