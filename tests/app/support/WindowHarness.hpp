#pragma once

#include "app/AppTestSupport.hpp"
#include "app/support/ManualDelays.hpp"
#include "app/widgets/FileDialogs.hpp"
#include "app/window/MainWindow.hpp"

#include <QSettings>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::testing {

// Answers the file importer and the folder panels in code: each request waits until the test answers it.
class ScriptedFileDialogs final : public FileDialogs {
public:
    struct Request {
        bool folder;
        QWidget* parent;
        FolderRequest request;
        Done done;
    };
    void chooseDotenvFile(QWidget* parent, Done done) override;
    void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) override;
    // Answers the oldest open request.
    void answer(std::optional<std::filesystem::path> path);

    std::vector<Request> requests;
};

// The main window over the model harness, with settings in a temporary file, scripted file dialogs, the
// harness's clock and delays the test moves on; widgets are found by objectName and driven as a person
// would.
class WindowHarness : public AppModelHarness {
public:
    WindowHarness();
    ~WindowHarness() override;

    // Builds the window over a fresh model and shows it; its first show loads the model and starts the
    // launch unlock, which the scripted prompt approves unless the test holds or refuses it first. Returns
    // once the service is built and the window has settled.
    MainWindow& open(AppModel::Dependencies deps);
    // The same over the test's own model when it made one, else over a fresh one.
    MainWindow& open();
    // Waits for the launch unlock to end.
    bool waitUntilUnlocked();
    // Runs the event loop until the model's answers, and all they queued (renders, deleteLater()), have
    // run: no service job runs but those a held prompt blocks, and a pass over the queue delivers nothing.
    void settle();
    // Runs the event loop until `done` holds, then settles; false when it never held.
    bool settleUntil(const std::function<bool()>& done);

    // Puts Qt's model checker, in its fatal mode, on every item model of the program's own under `root`:
    // a render that breaks the model contract ends the run. Once per root; open() does it for the window.
    static void checkModels(QObject& root);

    // The widget of that name and type under `root`, or in the window; fails the test when missing.
    template <class T> static T* find(const QWidget* root, const char* name) {
        auto* widget = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    template <class T> T* find(const char* name) const { return find<T>(window.get(), name); }
    // Clicks an enabled button with the mouse and settles; fails on a missing or disabled one.
    void click(const QWidget* root, const char* name);
    void click(const char* name) { click(window.get(), name); }
    // Focuses a line edit and replaces its text key by key through QTest, as a person types it; settles.
    void typeKeys(const QWidget* root, const char* name, const QString& text);
    void typeKeys(const char* name, const QString& text) { typeKeys(window.get(), name, text); }
    // Sets a line edit's text at once and reports it as the person's edit (textEdited), and settles.
    void setText(const QWidget* root, const char* name, const QString& text);
    void setText(const char* name, const QString& text) { setText(window.get(), name, text); }

    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ManualDelays> delays = std::make_shared<ManualDelays>();
    std::shared_ptr<QSettings> settings;
    std::unique_ptr<MainWindow> window;

private:
    MainWindow& show(const std::function<bool()>& serviceBuilt);
};

} // namespace quorvel::testing
