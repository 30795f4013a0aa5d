#pragma once

#include "app/AppTestSupport.hpp"
#include "app/support/ManualDelays.hpp"
#include "app/widgets/FileDialogs.hpp"
#include "app/window/MainWindow.hpp"

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::testing {

// Answers the file importer and the folder panels in code: each request waits until the test answers it.
class ScriptedFileDialogs final : public FileDialogs {
public:
    struct Request {
        bool folder;
        FolderRequest folderRequest;
        Done done;
    };
    void chooseDotenvFile(QWidget*, Done done) override { requests.push_back({false, {}, std::move(done)}); }
    void chooseFolder(QWidget*, const FolderRequest& request, Done done) override {
        requests.push_back({true, request, std::move(done)});
    }
    // Answers the oldest open request.
    void answer(std::optional<std::filesystem::path> path);

    std::vector<Request> requests;
};

// A window over the model harness, with its own settings file, scripted dialogs, a fixed clock and delays
// the test moves on.
class WindowFixture : public AppModelFixture {
protected:
    ~WindowFixture() override;

    // Builds the window over a fresh model and shows it; its first show loads the model and starts the
    // launch unlock, which the scripted prompt approves unless the test holds or refuses it first.
    MainWindow& open();
    MainWindow& open(AppModel::Dependencies deps);
    // Waits for the launch unlock to end.
    bool waitUntilUnlocked();
    // Lets the model's answers and the renders they queue run; a job held in a prompt is not waited for.
    void settle();

    template <class T> T* find(const char* objectName) const {
        return window->findChild<T*>(QString::fromLatin1(objectName));
    }

    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ManualDelays> delays = std::make_shared<ManualDelays>();
    std::shared_ptr<QSettings> settings;
    std::unique_ptr<MainWindow> window;
};

// Every text a person or an assistive tool could read anywhere in the widget tree: texts, placeholders,
// tooltips, accessible names and descriptions, window titles, and every role of every item model shown.
// Password fields are left out: they hold the typed value by design and show only their echo.
std::vector<QString> visibleTexts(QWidget& root);

} // namespace quorvel::testing
