#pragma once

#include "app/AppTestSupport.hpp"
#include "app/support/ManualDelays.hpp"
#include "app/widgets/FileDialogs.hpp"
#include "app/window/MainWindow.hpp"
#include "app/window/SheetPresenter.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QSettings>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

// Stands in for the person in the folder panel: records each request and answers when the test says.
class FakeFileDialogs final : public FileDialogs {
public:
    struct Request {
        QWidget* parent;
        FolderRequest request;
        Done done;
    };
    void chooseDotenvFile(QWidget*, Done done) override { done(std::nullopt); }
    void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) override {
        requests.push_back({parent, request, std::move(done)});
    }
    // Answers the latest request.
    void answer(std::optional<std::filesystem::path> folder) {
        auto done = std::move(requests.back().done);
        done(std::move(folder));
    }
    std::vector<Request> requests;
};

// The main window with its sheets over a model with the plain-file store, settings in a temporary file,
// delays the test moves on and a home folder of the test's own. The tutorial counts as seen unless a test
// clears it. Seed before the first window().
class SheetsFixture : public AppModelFixture {
protected:
    SheetsFixture();
    ~SheetsFixture() override;

    // Shown and unlocked on first use.
    MainWindow& window();
    SheetPresenter& presenter() { return window().sheets(); }
    WindowState& state() { return window().windowState(); }
    bool hasSeenWelcomeTutorial() const { return settings->value("hasSeenWelcomeTutorial", false).toBool(); }

    template <typename T> T* find(QWidget* sheet, const char* name) {
        auto* widget = sheet ? sheet->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Presses a sidebar button ("createProjectButton", "uploadProjectButton") and renders.
    void openFromSidebar(const char* name);
    std::string textOf(QWidget* sheet, const char* name);
    void click(QWidget* sheet, const char* name);
    // Lets the queued render and deleteLater() run.
    void settle();

    std::filesystem::path home;
    ScopedEnvironment homeVariable;
    std::shared_ptr<QSettings> settings;
    std::shared_ptr<FakeFileDialogs> folders = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<ManualDelays> delays = std::make_shared<ManualDelays>();
    std::unique_ptr<MainWindow> window_;
};

} // namespace quorvel::testing
