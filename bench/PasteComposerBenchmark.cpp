// The paste composer's live review while a person types into a pasted block of 10,000 lines: one
// keystroke in the editor, then the window's render pass that reviews the text and redraws the summary,
// the diagnostics and the Save button. One frame is 16 ms.
#include "NoClipboard.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/window/MainWindow.hpp"

#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

QString pastedBlock(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += i % 250 == 0 ? QStringLiteral("not an assignment %1\n").arg(i)
                             : QStringLiteral("SERVICE_KEY_%1=value-%1-abcdefghijklmnop\n").arg(i);
    return text;
}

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
    editor->setPlainText(pastedBlock(int(state.range(0))));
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

} // namespace
