#include "app/window/composers/PasteComposer.hpp"

#include "ComposersFixture.hpp"
#include "app/support/Screenshots.hpp"
#include "app/theme/SymbolView.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/window/composers/AddVariableBar.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <chrono>
#include <functional>

namespace quorvel::testing {
namespace {

class PasteComposerTest : public ComposersFixture {
protected:
    PasteComposerTest() {
        model->setSelectedVaultID(seeded.alpha);
        enterEditMode();
        click("pasteModeSegment");
    }
    // Pastes, then lets the review's pause pass.
    void paste(const QString& text) {
        ComposersFixture::paste(text);
        delays->pass(PasteComposer::reviewPause);
    }
    QString summary() { return find<QLabel>("pasteSummaryLabel")->text(); }
    QString saveTitle() { return find<QPushButton>("savePasteButton")->text(); }
    std::string symbol() { return find<SymbolView>("pasteSummaryIcon")->symbol(); }
    std::vector<QString> rows() {
        std::vector<QString> shownRows;
        for (int i = 0; i < 4; ++i) {
            auto* row =
                find<ElidedLabel>(QStringLiteral("pasteDiagnosticRow%1").arg(i).toLatin1().constData());
            if (row->isVisibleTo(window.get()))
                shownRows.push_back(row->text());
        }
        return shownRows;
    }
};

TEST_F(PasteComposerTest, EmptyEditorShowsThePlaceholderAndCannotSave) {
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    EXPECT_FALSE(editor->placeholderText().isEmpty());
    EXPECT_EQ(summary(), QString::fromUtf8("0 variables ready \u00B7 0 will update \u00B7 0 invalid"));
    EXPECT_EQ(symbol(), "checkmark.circle");
    EXPECT_EQ(saveTitle(), "Save");
    EXPECT_FALSE(enabled("savePasteButton"));
    EXPECT_FALSE(shown("pasteDiagnostics"));
}

TEST_F(PasteComposerTest, ReviewsAsTheTextChanges) {
    paste("API_KEY=new\nbad\nA=1\nno\nmore\nlines");
    EXPECT_EQ(summary(), QString::fromUtf8("2 variables ready \u00B7 1 will update \u00B7 4 invalid"));
    EXPECT_EQ(symbol(), "exclamationmark.triangle");
    EXPECT_EQ(saveTitle(), "Save 2 Valid");
    EXPECT_TRUE(enabled("savePasteButton"));
    EXPECT_EQ(rows(), (std::vector<QString>{"Line 2: Expected KEY=value.", "Line 4: Expected KEY=value.",
                                            "Line 5: Expected KEY=value.", "1 more invalid lines"}));
    // The "will update" count follows the selected vault.
    model->setSelectedVaultID(seeded.beta);
    settle();
    EXPECT_EQ(summary(), QString::fromUtf8("2 variables ready \u00B7 0 will update \u00B7 4 invalid"));
    // The scope field is part of the review.
    setText("scopeField", "local");
    delays->pass(PasteComposer::reviewPause);
    const auto variables = window->findChild<PasteComposer*>()->review().variables();
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables.front().scope, "local");
}

// Typing reviews the text once the keys pause, not at each key; each key starts the wait again.
TEST_F(PasteComposerTest, TypingIsReviewedOnceTheKeysPause) {
    const QString before = QString::fromUtf8("2 variables ready \u00B7 0 will update \u00B7 0 invalid");
    paste("A=1\nB=2");
    ASSERT_EQ(summary(), before);
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "bad");
    settle();
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "A=1\nB=2\nbad");
    EXPECT_EQ(summary(), before);
    delays->pass(PasteComposer::reviewPause - std::chrono::milliseconds(1));
    QTest::keyClick(editor, Qt::Key_X);
    settle();
    delays->pass(PasteComposer::reviewPause - std::chrono::milliseconds(1));
    EXPECT_EQ(summary(), before);
    delays->pass(std::chrono::milliseconds(1));
    EXPECT_EQ(summary(), QString::fromUtf8("2 variables ready \u00B7 0 will update \u00B7 1 invalid"));
    EXPECT_EQ(saveTitle(), "Save 2 Valid");
    EXPECT_EQ(rows(), std::vector<QString>{"Line 3: Expected KEY=value."});
}

// Before the pause, Save is offered for any text that is not blank and acts on the text as it is.
TEST_F(PasteComposerTest, SaveBeforeThePauseReviewsTheTextAsItIs) {
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    editor->setFocus();
    QTest::keyClicks(editor, "  ");
    settle();
    EXPECT_FALSE(enabled("savePasteButton"));
    QTest::keyClicks(editor, "bad");
    settle();
    ASSERT_TRUE(enabled("savePasteButton"));
    click("savePasteButton");
    waitIdle();
    // Nothing valid: nothing saved, and the review shows why at once.
    EXPECT_EQ(summary(), QString::fromUtf8("0 variables ready \u00B7 0 will update \u00B7 1 invalid"));
    EXPECT_FALSE(enabled("savePasteButton"));
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "  bad");

    editor->selectAll();
    QTest::keyClicks(editor, "TYPED=1");
    settle();
    ASSERT_TRUE(enabled("savePasteButton"));
    click("savePasteButton");
    waitIdle();
    ASSERT_NE(variableNamed(vault(seeded.alpha), "TYPED"), nullptr);
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "TYPED")->value, "1");
    EXPECT_EQ(editor->toPlainText(), "");
}

TEST_F(PasteComposerTest, APartialSaveKeepsExactlyTheUnsavedLines) {
    paste(QString::fromUtf8("K=1\nbad\nK=2\n# note\nNBSP=a\u00A0b"));
    click("savePasteButton");
    waitIdle();
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "K")->value, "2");
    // A no-break space in a pasted value is stored as pasted.
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "NBSP")->value, "a\u00A0b");
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "K=1\nbad\n# note");
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    EXPECT_EQ(editor->toPlainText(), "K=1\nbad\n# note");
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1)
        << "the caret is at the end of what is left";
    EXPECT_EQ(model->status(), "Saved 2 variables");
}

TEST_F(PasteComposerTest, ACleanSaveEmptiesTheEditor) {
    paste("# comment\n\nONE=1\n");
    EXPECT_EQ(saveTitle(), "Save 1");
    click("savePasteButton");
    waitIdle();
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "");
    EXPECT_EQ(find<QPlainTextEdit>("pasteEditor")->toPlainText(), "");
    EXPECT_EQ(model->status(), "Saved ONE");
}

TEST_F(PasteComposerTest, CarriageReturnLineEndingsComeBackAsLineFeeds) {
    window->windowState().composer.pastedDotenvText = "A=1\r\nbad\r\nB=2\r\nworse";
    window->scheduleRender();
    settle();
    click("savePasteButton");
    waitIdle();
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "bad\nworse");
}

TEST_F(PasteComposerTest, ARefusedSaveKeepsTheWholeText) {
    const QString text = "A=1\nbad\nB=2";
    paste(text);
    prompt->cancel();
    click("savePasteButton");
    waitIdle();
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(find<QPlainTextEdit>("pasteEditor")->toPlainText(), text);
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, text.toStdString());
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "A"), nullptr);
}

// A press that comes before the render of the last keystroke saves the text as it is, not the one last
// drawn, and leaves exactly the lines of that text that were not saved.
TEST_F(PasteComposerTest, SaveTakesTheTextAsItIsWhenPressed) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string key, value, scope;
        std::string remaining;
    };
    const std::vector<Case> cases{
        {"value edited on the same line",
         [&] { find<QPlainTextEdit>("pasteEditor")->setPlainText("NEW_KEY=second\nbad line\nOTHER=3\n"); },
         "NEW_KEY", "second", "project", "bad line\n"},
        {"scope edited",
         [&] {
             auto* scope = find<QLineEdit>("scopeField");
             scope->setText("ci");
             emit scope->textEdited("ci");
         },
         "NEW_KEY", "first", "ci", "bad line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paste("NEW_KEY=first\nbad line");
        ASSERT_TRUE(enabled("savePasteButton"));
        c.change(); // no render runs before the press
        find<QPushButton>("savePasteButton")->click();
        waitIdle();
        const EnvVariable* saved = variableNamed(vault(seeded.alpha), c.key);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->value, c.value);
        EXPECT_EQ(saved->scope, c.scope);
        EXPECT_EQ(window->windowState().composer.pastedDotenvText, c.remaining);
        EXPECT_EQ(find<QPlainTextEdit>("pasteEditor")->toPlainText().toStdString(), c.remaining);
        setText("scopeField", "project");
    }
    EXPECT_NE(variableNamed(vault(seeded.alpha), "OTHER"), nullptr);
}

TEST_F(PasteComposerTest, HostileTextsGiveTheirDiagnostics) {
    struct Case {
        const char* name;
        QString text;
        QString summary;
    };
    QString tenThousand;
    for (int i = 0; i < 10000; ++i)
        tenThousand += i == 9999 ? QStringLiteral("broken") : QStringLiteral("KEY_%1=v\n").arg(i);
    const std::vector<Case> cases{
        {"control bytes", QString::fromUtf8("A=1\n\x01\x02\x7f\nB=2"),
         QString::fromUtf8("2 variables ready \u00B7 0 will update \u00B7 1 invalid")},
        {"replacement characters", QString::fromUtf8("A=1\n\xff\xfe\nB=2"),
         QString::fromUtf8("2 variables ready \u00B7 0 will update \u00B7 1 invalid")},
        {"line separator", QString::fromUtf8("A=1\u2028bad"),
         QString::fromUtf8("1 variable ready \u00B7 0 will update \u00B7 1 invalid")},
        {"ten thousand lines", tenThousand,
         QString::fromUtf8("9999 variables ready \u00B7 0 will update \u00B7 1 invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paste(c.text);
        EXPECT_EQ(summary(), c.summary);
        EXPECT_EQ(rows().size(), 1u);
    }
}

TEST_F(PasteComposerTest, WorkingDisablesSave) {
    paste("A=1");
    prompt->holdPrompts();
    click("savePasteButton");
    EXPECT_TRUE(model->isWorking());
    settle();
    EXPECT_FALSE(enabled("savePasteButton"));
    EXPECT_TRUE(find<QPlainTextEdit>("pasteEditor")->isEnabled());
    prompt->release();
    waitIdle();
}

// Keys typed while the save waits for its prompt stay: when it lands, only the saved lines leave.
TEST_F(PasteComposerTest, TextTypedWhileASaveRunsStays) {
    paste("A=1\nbad\nB=2");
    prompt->holdPrompts();
    click("savePasteButton");
    prompt->waitForPrompts(1);
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor, "X");
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "TYPED=3");
    settle();
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "XA=1\nbad\nB=2\nTYPED=3");
    prompt->release();
    waitIdle();
    EXPECT_EQ(model->status(), "Saved 2 variables");
    EXPECT_EQ(variableNamed(vault(seeded.alpha), "A")->value, "1") << "the text at the press is saved";
    // The changed saved line and the typed one stay, with the invalid line; the unchanged saved line goes.
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "XA=1\nbad\nTYPED=3");
    EXPECT_EQ(editor->toPlainText(), "XA=1\nbad\nTYPED=3");
    // The caret is at the end of what is left: the next keys go on from there, not into the first line.
    EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1);
    QTest::keyClicks(editor, "4");
    EXPECT_EQ(editor->toPlainText(), "XA=1\nbad\nTYPED=34");
}

// A quit while the save's prompt is open: the window and the model go first, the answer comes after and
// is dropped, and the save itself still completes on the pool.
TEST_F(PasteComposerTest, AQuitDuringAHeldSaveDropsTheAnswer) {
    paste("A=1");
    prompt->holdPrompts();
    click("savePasteButton");
    prompt->waitForPrompts(1);
    window.reset();
    model.reset();
    prompt->release();
    EXPECT_TRUE(spinUntil([&] { return servicePool.activeThreadCount() == 0; }));
    QApplication::processEvents();
    EXPECT_NE(storedText().find("\"key\": \"A\""), std::string::npos);
}

// In a vault that tracks a file, a line whose value the file could not take is invalid like any other line
// Save would refuse, with the sentence of that refusal, and Save stores the rest; a vault without a file
// takes it.
TEST_F(PasteComposerTest, ALineTheTrackedFileCouldNotTakeIsInvalid) {
    await(model->createNewProject("shop", dir.path().string()));
    ASSERT_NE(model->selectedVault(), nullptr);
    ASSERT_TRUE(model->selectedVault()->dotenvFileName);
    const Uuid shop = model->selectedVault()->id;
    settle();
    if (!shown("pasteEditor"))
        click("pasteModeSegment");
    paste("P1=\"x y\"\nP9=\" it's C:\\new\"");
    EXPECT_EQ(summary(), QString::fromUtf8("1 variable ready \u00B7 0 will update \u00B7 1 invalid"));
    EXPECT_EQ(saveTitle(), "Save 1 Valid");
    EXPECT_EQ(symbol(), "exclamationmark.triangle");
    EXPECT_EQ(rows(), (std::vector<QString>{
                          "Line 2: The value of P9 cannot be written to a .env file: it needs quotes "
                          "(for a \"#\", a quote at its start or white space at its ends), and other "
                          "programs would read its quotes and backslashes differently inside either "
                          "kind of quotes."}));
    // The review follows the selected vault.
    model->setSelectedVaultID(seeded.alpha);
    settle();
    delays->pass(PasteComposer::reviewPause);
    EXPECT_EQ(summary(), QString::fromUtf8("2 variables ready \u00B7 0 will update \u00B7 0 invalid"));
    model->setSelectedVaultID(shop);
    settle();
    delays->pass(PasteComposer::reviewPause);
    EXPECT_EQ(saveTitle(), "Save 1 Valid");

    click("savePasteButton");
    waitIdle();
    EXPECT_FALSE(model->errorMessage().has_value());
    ASSERT_NE(variableNamed(vault(shop), "P1"), nullptr);
    EXPECT_EQ(variableNamed(vault(shop), "P1")->value, "x y");
    EXPECT_EQ(variableNamed(vault(shop), "P9"), nullptr);
    EXPECT_EQ(readFile(dir / "shop" / ".env"), "P1=\"x y\"\n");
    EXPECT_EQ(window->windowState().composer.pastedDotenvText, "P9=\" it's C:\\new\"");
    saveScreenshot(*find<QWidget>("addVariableBar"), "paste-composer-unwritable-line");
}

TEST_F(PasteComposerTest, Screenshot) {
    paste("STRIPE_SECRET_KEY=fake_123\nnot a line\nDATABASE_URL=postgres://localhost/app\n1BAD=x\nPORT=8080");
    saveScreenshot(*find<QWidget>("addVariableBar"), "paste-composer");
}

} // namespace
} // namespace quorvel::testing
