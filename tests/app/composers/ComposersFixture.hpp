#pragma once

#include "app/support/WindowHarness.hpp"

#include <QString>

namespace quorvel::testing {

// The main window over an unlocked model with the seeded vaults "alpha" and "beta", already shown and
// unlocked.
class ComposersFixture : public ::testing::Test, public WindowHarness {
protected:
    ComposersFixture();

    bool enabled(const char* name);
    // Shown once the window is: the widget and its ancestors up to the window are not hidden.
    bool shown(const char* name);
    // Pastes into the paste editor, replacing its text.
    void paste(const QString& text);
    // Waits for the model to finish its operation.
    void waitIdle();
    void enterEditMode();
    // A vault "tracked" that tracks trackedFile(), reloaded into the window; returns its id.
    Uuid addTrackedVault();
    std::filesystem::path trackedFile() const { return dir / "tracked" / ".env"; }

    Seeded seeded;
};

} // namespace quorvel::testing
