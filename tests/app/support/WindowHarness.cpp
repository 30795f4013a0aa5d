/*
 * Drives a MainWindow in tests: open() builds the model through make() and counts finished service
 * builds, and show() gives the window the harness's seams (scripted dialogs, temporary settings,
 * clock, manual delays) and waits for the first build. Helpers find widgets by objectName, act
 * through QTest or direct signals, then settle the event loop; ScriptedFileDialogs queues each
 * dialog request until answer() resolves the oldest.
 */
#include "app/support/WindowHarness.hpp"

#include "app/widgets/ParentOwned.hpp"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QByteArrayView>
#include <QLineEdit>
#include <QTest>
#include <atomic>

namespace quorvel::testing {

void ScriptedFileDialogs::chooseDotenvFile(QWidget* parent, Done done) {
    requests.push_back({false, parent, {}, std::move(done)});
}

void ScriptedFileDialogs::chooseFolder(QWidget* parent, const FolderRequest& request, Done done) {
    requests.push_back({true, parent, request, std::move(done)});
}

void ScriptedFileDialogs::answer(std::optional<std::filesystem::path> path) {
    ASSERT_FALSE(requests.empty()) << "no file dialog is open";
    // Taken off the queue before done runs, so a callback that opens another dialog appends to a
    // queue that no longer holds this one.
    Request request = std::move(requests.front());
    requests.erase(requests.begin());
    request.done(std::move(path));
}

WindowHarness::WindowHarness()
    : settings(std::make_shared<QSettings>(QString::fromStdString((dir / "settings.ini").string()),
                                           QSettings::IniFormat)) {}

WindowHarness::~WindowHarness() {
    // The window goes first and its deferred deletions are flushed, so whatever it scheduled with
    // deleteLater() is gone before the base harness and its model are destroyed.
    window.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MainWindow& WindowHarness::open(AppModel::Dependencies deps) {
    // The service is built on the pool: the window appears once the first build is back.
    auto builds = std::make_shared<std::atomic<int>>(0);
    // The Counted destructor bumps the shared atomic when build() returns or throws; the counter
    // is atomic because the build runs on the pool.
    deps.makeService = [build = std::move(deps.makeService), builds] {
        const struct Counted {
            std::atomic<int>& count;
            ~Counted() { ++count; }
        } counted{*builds};
        return build();
    };
    // Drops any earlier window before make() replaces the model that window refers to.
    window.reset();
    make(std::move(deps));
    return show([builds] { return *builds > 0; });
}

MainWindow& WindowHarness::open() {
    if (!model)
        return open(dependencies());
    window.reset();
    return show([this] { return model->service() != nullptr; });
}

MainWindow& WindowHarness::show(const std::function<bool()>& serviceBuilt) {
    MainWindow::Seams seams;
    seams.fileDialogs = dialogs;
    seams.settings = settings;
    seams.now = [this] { return now; };
    seams.delays = delays;
    window = std::make_unique<MainWindow>(*model, std::move(seams));
    // Checkers go on before show(), so the first render is already checked.
    checkModels(*window);
    window->show();
    EXPECT_TRUE(settleUntil(serviceBuilt)) << "the service was never built";
    return *window;
}

bool WindowHarness::waitUntilUnlocked() {
    return settleUntil([this] { return window->windowState().isUnlocked; });
}

void WindowHarness::settle() {
    EXPECT_TRUE(runUntilQuiet()) << "the window did not settle";
}

bool WindowHarness::settleUntil(const std::function<bool()>& done) {
    const bool held = spinUntil(done);
    // Settles even when done never held, so the test goes on from a quiet loop.
    settle();
    return held;
}

void WindowHarness::checkModels(QObject& root) {
    // Only the program's own models, whose class names start with the namespace; Qt's models are
    // left unchecked.
    for (auto* model : root.findChildren<QAbstractItemModel*>())
        if (QByteArrayView(model->metaObject()->className()).startsWith("quorvel::"))
            makeOwned<QAbstractItemModelTester>(model, model,
                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
}

void WindowHarness::click(const QWidget* root, const char* name) {
    auto* button = find<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

void WindowHarness::typeKeys(const QWidget* root, const char* name, const QString& text) {
    auto* field = find<QLineEdit>(root, name);
    ASSERT_NE(field, nullptr);
    // Select all, then Delete, clears the old text through the keyboard, as a person's edit would.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // One key event per character with its text, since QTest's own key clicks carry Latin-1 only.
    for (const uint codePoint : text.toUcs4()) {
        const char32_t character = codePoint;
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUcs4(&character, 1),
                            Qt::NoModifier);
    }
    settle();
}

void WindowHarness::setText(const QWidget* root, const char* name, const QString& text) {
    auto* field = find<QLineEdit>(root, name);
    ASSERT_NE(field, nullptr);
    field->setText(text);
    // setText() alone does not emit textEdited, so it is emitted here for handlers that follow
    // only user edits.
    emit field->textEdited(text);
    settle();
}

} // namespace quorvel::testing
