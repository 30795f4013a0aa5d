#pragma once

#include "app/AppTestSupport.hpp"
#include "app/support/ManualDelays.hpp"
#include "app/window/MainWindow.hpp"

#include <QAbstractButton>
#include <QSettings>
#include <QWidget>
#include <memory>
#include <string>

namespace quorvel::testing {

// The main window over an unlocked model with the seeded vaults "alpha" and "beta", already shown and
// unlocked, with settings in a temporary file and delays the test moves on; widgets are driven through
// their signals.
class ComposersFixture : public AppModelFixture {
protected:
    ComposersFixture();
    ~ComposersFixture() override;

    // The window's widget of that name and type; fails the test when missing.
    template <typename T> T* find(const char* name) {
        auto* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Clicks an enabled button and lets the render run; fails on a disabled one.
    void click(const char* name);
    bool enabled(const char* name);
    // Shown once the window is: the widget and its ancestors up to the window are not hidden.
    bool shown(const char* name);
    // Types into a line edit as a person would (textEdited).
    void type(const char* name, const QString& text);
    // Pastes into the paste editor, replacing its text.
    void paste(const QString& text);
    // Lets queued renders and deleteLater() run.
    void settle();
    // Waits for the model to finish its operation.
    void waitIdle();
    void enterEditMode();

    Seeded seeded;
    std::shared_ptr<QSettings> settings;
    std::shared_ptr<ManualDelays> delays = std::make_shared<ManualDelays>();
    std::unique_ptr<MainWindow> window;
};

} // namespace quorvel::testing
