#include "ComposersFixture.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace quorvel::testing {

ComposersFixture::ComposersFixture() {
    seeded = seed();
    unlocked();
    settings = std::make_shared<QSettings>(QString::fromStdString((dir / "settings.ini").string()),
                                           QSettings::IniFormat);
    MainWindow::Seams seams;
    seams.settings = settings;
    seams.now = [this] { return now; };
    seams.delays = delays;
    window = std::make_unique<MainWindow>(*model, std::move(seams));
    window->resize(1280, 820);
    // Shown as the program shows it: it loads, unlocks through the scripted prompt and syncs its editor.
    window->show();
    EXPECT_TRUE(spinUntil([&] { return window->windowState().isUnlocked && !model->isWorking(); }));
    settle();
}

ComposersFixture::~ComposersFixture() {
    window.reset();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ComposersFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    window->renderNow();
}

void ComposersFixture::waitIdle() {
    spinUntil([&] { return !model->isWorking(); });
    settle();
}

void ComposersFixture::click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    button->click();
    settle();
}

bool ComposersFixture::enabled(const char* name) {
    auto* widget = find<QWidget>(name);
    return widget != nullptr && widget->isEnabled();
}

bool ComposersFixture::shown(const char* name) {
    auto* widget = find<QWidget>(name);
    return widget != nullptr && widget->isVisibleTo(window.get());
}

void ComposersFixture::type(const char* name, const QString& text) {
    auto* field = find<QLineEdit>(name);
    ASSERT_NE(field, nullptr);
    field->setText(text);
    emit field->textEdited(text);
    settle();
}

void ComposersFixture::paste(const QString& text) {
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    ASSERT_NE(editor, nullptr);
    editor->setPlainText(text);
    settle();
}

void ComposersFixture::enterEditMode() {
    click("addVariablesPromptButton");
}

} // namespace quorvel::testing
