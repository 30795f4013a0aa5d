// The main window on large states, on the offscreen platform: the table after a change of the state, one
// keystroke of the variable filter, one keystroke of the all-variable search; a key press to the end of its
// repaint in the variable filter and in the paste composer; and the blur of a large locked window. Goal:
// each within a frame (16 ms).
#include "BenchFixtures.hpp"
#include "NoClipboard.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/window/MainWindow.hpp"
#include "app/window/OpaqueBlurEffect.hpp"
#include "app/window/WindowState.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/FileStateStore.hpp"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace quorvel {
namespace {

// A window over a state of `vaults` vaults of `variables` variables each, loaded and shown.
struct LargeWindow {
    LargeWindow(int vaults, int variables) {
        auto store = std::make_shared<FileStateStore>((dir.path() + "/state.json").toStdString());
        // Written in one go: a save per vault would make the set-up quadratic.
        AppState seeded;
        for (int v = 0; v < vaults; ++v) {
            EnvVault vault{Uuid::random(),
                           "vault-" + std::to_string(v),
                           "/home/dev/project-" + std::to_string(v),
                           std::nullopt,
                           {},
                           currentDate()};
            for (int i = 0; i < variables; ++i)
                vault.variables.push_back(
                    {Uuid::random(), "KEY_" + std::to_string(v) + "_" + std::to_string(i),
                     "value-" + std::to_string(i), i % 3 == 0 ? "local" : "project", currentDate()});
            seeded.vaults.push_back(std::move(vault));
        }
        store->saveState(seeded);
        AppModel::Dependencies deps;
        deps.makeService = [store] {
            return std::make_shared<VaultService>(store, std::make_shared<NoopAuthenticator>());
        };
        deps.readValidGrants = [](Date) { return std::vector<AuthorizationGrant>{}; };
        deps.clipboard = std::make_shared<bench::NoClipboard>();
        deps.servicePool = &pool;
        deps.scanPool = &pool;
        model = std::make_unique<AppModel>(std::move(deps));
        // The service is built on the pool; the window opens over its state.
        auto loading = model->load();
        while (!loading.isFinished())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QApplication::processEvents();
        MainWindow::Seams seams;
        seams.settings = std::make_shared<QSettings>(dir.path() + "/settings.ini", QSettings::IniFormat);
        window = std::make_unique<MainWindow>(*model, std::move(seams));
        window->windowState().isUnlocked = true;
        window->show();
        window->renderNow();
        QApplication::processEvents();
    }
    ~LargeWindow() {
        pool.waitForDone();
        window.reset();
        model.reset();
    }

    QTemporaryDir dir;
    QThreadPool pool;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

void tableResetAfterAChange(benchmark::State& state) {
    LargeWindow large(1, 10'000);
    for (auto _ : state) {
        // What the window does for a new state: rebuild the search index and every row.
        emit large.model->stateChanged();
        large.window->renderNow();
    }
}
BENCHMARK(tableResetAfterAChange)->Unit(benchmark::kMillisecond);

void filterKeystroke(benchmark::State& state) {
    LargeWindow large(1, 10'000);
    bool longer = false;
    for (auto _ : state) {
        large.window->windowState().search.variableSearchText = longer ? "key_0_1" : "key_0_";
        longer = !longer;
        large.window->renderNow();
    }
}
BENCHMARK(filterKeystroke)->Unit(benchmark::kMillisecond);

void allVariableSearchKeystroke(benchmark::State& state) {
    LargeWindow large(1'000, 10);
    bool longer = false;
    for (auto _ : state) {
        large.window->windowState().search.allVariableSearchText = longer ? "key_1" : "key_";
        longer = !longer;
        large.window->renderNow();
    }
}
BENCHMARK(allVariableSearchKeystroke)->Unit(benchmark::kMillisecond);

// Sees the paint events of one widget.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint)
            painted = true;
        return false;
    }

private:
    QWidget& widget_;
};

// Key presses as a person makes them, alternating `key` and Backspace in `target`, each timed until
// `repainted` has painted and what that queued has run: the render pass, the layout and the paint events.
void typeAndErase(benchmark::State& state, QWidget& target, Qt::Key key, QWidget& repainted) {
    PaintWatch watch(repainted);
    bool longer = false;
    for (auto _ : state) {
        watch.painted = false;
        QTest::keyClick(&target, longer ? Qt::Key_Backspace : key);
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::processEvents(QEventLoop::AllEvents);
        longer = !longer;
    }
}

// The window shown and active, as on a desktop, with the keyboard in `field`.
void focusIn(LargeWindow& large, QWidget& field) {
    large.window->activateWindow();
    (void)QTest::qWaitForWindowActive(large.window.get());
    field.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

void filterKeyToRepaint(benchmark::State& state) {
    LargeWindow large(1, 10'000);
    auto* filter = large.window->findChild<QLineEdit*>("variableFilterField");
    auto* table = large.window->findChild<QWidget*>("variableTable");
    focusIn(large, *filter);
    QTest::keyClicks(filter, "key_0_1");
    QApplication::processEvents();
    typeAndErase(state, *filter, Qt::Key_2, *table);
}
BENCHMARK(filterKeyToRepaint)->Unit(benchmark::kMillisecond);

void pasteKeyToRepaint(benchmark::State& state) {
    LargeWindow large(1, 10);
    WindowState& window = large.window->windowState();
    large.model->setSelectedVaultID(large.model->state().vaults.front().id);
    window.composer.showEditControls = true;
    window.composer.addVariableMode = AddVariableMode::paste;
    large.window->renderNow();
    auto* editor = large.window->findChild<QPlainTextEdit*>("pasteEditor");
    editor->setPlainText(QString::fromStdString(bench::pastedBlock(10'000)));
    QApplication::processEvents();
    focusIn(large, *editor);
    editor->moveCursor(QTextCursor::End);
    typeAndErase(state, *editor, Qt::Key_X, *editor->viewport());
}
BENCHMARK(pasteKeyToRepaint)->Unit(benchmark::kMillisecond);

void lockedWindowBlur(benchmark::State& state) {
    // The cost does not depend on what the picture shows; a half transparent one takes the backdrop step too.
    QImage window(1400, 900, QImage::Format_ARGB32_Premultiplied);
    window.fill(QColor(255, 255, 255, 128));
    QPainter(&window).fillRect(QRect(0, 0, 260, 900), QColor(31, 32, 35));
    for (auto _ : state)
        benchmark::DoNotOptimize(OpaqueBlurEffect::blurred(window, 10, QColor(19, 20, 22)));
}
BENCHMARK(lockedWindowBlur)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel
