// The paste composer while a person types into a pasted block of 10,000 lines: one keystroke in the editor,
// then the window's render pass; and the review that runs once the keys pause, which reads every line.
// One frame is 16 ms.
#include "BenchFixtures.hpp"
#include "NoClipboard.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/window/MainWindow.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"

#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void BM_PasteComposerKeystroke(benchmark::State& state) {
    QTemporaryDir folder;
    AppModel::Dependencies dependencies;
    dependencies.clipboard = std::make_shared<bench::NoClipboard>();
    AppModel model(std::move(dependencies));
    MainWindow::Seams seams;
    seams.settings = std::make_shared<QSettings>(folder.filePath("settings.ini"), QSettings::IniFormat);
    MainWindow window(model, std::move(seams));
    window.windowState().isUnlocked = true;
    window.windowState().composer.showEditControls = true;
    window.windowState().composer.addVariableMode = AddVariableMode::paste;
    window.renderNow();
    auto* editor = window.findChild<QPlainTextEdit*>("pasteEditor");
    editor->setPlainText(QString::fromStdString(bench::pastedBlock(int(state.range(0)))));
    window.renderNow();
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::End);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("X"));
        window.renderNow();
        benchmark::DoNotOptimize(window.windowState().composer.pastedDotenvText.size());
    }
}
BENCHMARK(BM_PasteComposerKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PasteReviewAfterThePause(benchmark::State& state) {
    const std::string text = bench::pastedBlock(int(state.range(0)));
    for (auto _ : state) {
        const DotenvPasteReview review = DotenvPasteReview::of(text, "project");
        benchmark::DoNotOptimize(composer::pasteSummary(review, 0));
    }
}
BENCHMARK(BM_PasteReviewAfterThePause)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
