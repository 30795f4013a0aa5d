// The X11 primary selection, which a middle click anywhere pastes and which no clear reaches, against a real
// X server and read back by another client (xclip): a selection made in a control that shows a value, by
// mouse or keyboard, never reaches it; a key selected in the Key field does, as in any program.
#include "app/clipboard/ClipboardTestSupport.hpp"
#include "app/support/XvfbApplication.hpp"
#include "app/window/WindowTestSupport.hpp"
#include "core/service/VaultService.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextCursor>
#include <memory>

namespace quorvel::testing {
namespace {

constexpr std::string_view storedValue = "stored-value-3e8b-never-in-the-primary-selection";

class PrimarySelection : public WindowFixture {
protected:
    static void SetUpTestSuite() { application_ = std::make_unique<XvfbApplication>(); }
    static void TearDownTestSuite() { application_.reset(); }

    void SetUp() override {
        VaultService service(store, std::make_shared<ScriptedAuthenticator>());
        service.unlock("seed", ApprovalCapability::readSecrets);
        const Uuid vault = service.upsertVault("project", (dir / "project").string(), std::nullopt).id;
        service.setVariable(vault, "STORED", std::string(storedValue), "project");
        AppModel::Dependencies deps = dependencies();
        deps.clipboard = std::shared_ptr<ClipboardPort>(clock_, &clock_->clipboard);
        open(std::move(deps));
        ASSERT_TRUE(waitUntilUnlocked());
        model->setSelectedVaultID(vault);
        settle();
        model->setSelectedVariableID(model->selectedVault()->variables.front().id);
        settle();
        click("addVariablesPromptButton");
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Someone else's selection first, so that a change of owner shows.
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }

    // What another client pastes with a middle click; empty when no one offers text. Run while this program
    // keeps answering the X server, which it must for a selection it owns.
    static QByteArray xclip(const QString& selection) {
        QProcess process;
        process.start("xclip", {"-selection", selection, "-o"});
        EXPECT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        return process.readAllStandardOutput();
    }
    static QByteArray primary() { return xclip("primary"); }

    // Where the text's first line is on the surface the mouse selects on.
    static int firstLine(QWidget& control, QWidget& surface) {
        if (auto* editor = qobject_cast<QPlainTextEdit*>(&control))
            return editor->cursorRect(QTextCursor(editor->document())).center().y();
        return surface.height() / 2;
    }

    // Selects the text with the mouse, dragging from its start to its end along its first line.
    static void dragAcross(QWidget& surface, int y) {
        const QPoint from(2, y);
        const QPoint to(surface.width() - 2, y);
        QTest::mousePress(&surface, Qt::LeftButton, {}, from);
        for (int x = from.x(); x <= to.x(); x += 8)
            QTest::mouseMove(&surface, QPoint(x, from.y()));
        QTest::mouseMove(&surface, to);
        QTest::mouseRelease(&surface, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }

    // A press inside a selection would start a drag of it rather than a new selection.
    static void deselect(QWidget& control) {
        if (auto* field = qobject_cast<QLineEdit*>(&control)) {
            field->deselect();
            return;
        }
        auto* editor = qobject_cast<QPlainTextEdit*>(&control);
        QTextCursor cursor = editor->textCursor();
        cursor.clearSelection();
        editor->setTextCursor(cursor);
    }

    static bool hasSelection(QWidget& control) {
        if (auto* field = qobject_cast<QLineEdit*>(&control))
            return field->hasSelectedText();
        return qobject_cast<QPlainTextEdit*>(&control)->textCursor().hasSelection();
    }

    // Selections made as a person makes them in `control`, whose text is `text`: after each, another
    // client finds nothing of it in the primary selection, and the program owns none.
    void expectSelectionsStayInside(QWidget& control, QWidget& mouseSurface, const QByteArray& text) {
        struct Way {
            const char* name;
            std::function<void()> select;
        };
        const std::vector<Way> ways{
            {"select all", [&] { QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier); }},
            {"shift+home",
             [&] {
                 QTest::keyClick(&control, Qt::Key_End);
                 QTest::keyClick(&control, Qt::Key_Home, Qt::ShiftModifier);
             }},
            {"shift+left",
             [&] {
                 QTest::keyClick(&control, Qt::Key_End);
                 for (int i = 0; i < 5; ++i)
                     QTest::keyClick(&control, Qt::Key_Left, Qt::ShiftModifier);
             }},
            {"mouse drag", [&] { dragAcross(mouseSurface, firstLine(control, mouseSurface)); }},
            {"double click",
             [&] {
                 QTest::mouseDClick(&mouseSurface, Qt::LeftButton, {},
                                    QPoint(10, firstLine(control, mouseSurface)));
             }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            control.setFocus();
            deselect(control);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            way.select();
            EXPECT_TRUE(hasSelection(control)) << "nothing was selected";
            EXPECT_FALSE(QGuiApplication::clipboard()->ownsSelection());
            const QByteArray pasted = primary();
            EXPECT_TRUE(pasted.isEmpty() || !text.contains(pasted)) << pasted.toStdString();
        }
    }

    std::shared_ptr<ClipboardWithTestClock> clock_ = std::make_shared<ClipboardWithTestClock>();

    static inline std::unique_ptr<XvfbApplication> application_;
};

TEST_F(PrimarySelection, TheValueFieldsKeepTheirSelection) {
    auto* newValue = find<QLineEdit>("newValueField");
    newValue->setFocus();
    QTest::keyClicks(newValue, "typed-secret-value");
    settle();
    expectSelectionsStayInside(*newValue, *newValue, "typed-secret-value");

    auto* editValue = find<QLineEdit>("editValueField");
    ASSERT_EQ(editValue->text().toStdString(), storedValue);
    expectSelectionsStayInside(*editValue, *editValue, QByteArray(storedValue.data(), storedValue.size()));
}

TEST_F(PrimarySelection, ThePasteEditorKeepsItsSelection) {
    click("pasteModeSegment");
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    editor->setFocus();
    QTest::keyClicks(editor, "PASTED_SECRET=pasted-secret-value");
    settle();
    expectSelectionsStayInside(*editor, *editor->viewport(), "PASTED_SECRET=pasted-secret-value");
}

// The check sees a selection the program hands out: a key selected in the Key field is offered as usual,
// and the clipboard's own copy of a value still goes out with its hint, through the clipboard only.
TEST_F(PrimarySelection, OtherSelectionsAndTheClipboardsCopyStillWork) {
    auto* key = find<QLineEdit>("newKeyField");
    key->setFocus();
    QTest::keyClicks(key, "SELECTED_KEY");
    QTest::keyClick(key, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->ownsSelection());
    EXPECT_EQ(primary(), "SELECTED_KEY");

    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(find<QWidget>("valueDetailRow"), &press);
    settle();
    EXPECT_EQ(xclip("clipboard").toStdString(), storedValue);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));
    EXPECT_TRUE(primary().isEmpty());
    clock_->pass(Clipboard::sensitiveClipboardTTL);
    EXPECT_TRUE(xclip("clipboard").isEmpty());
}

// Whatever the program still owns there goes when a value control is emptied or hidden.
TEST_F(PrimarySelection, AnEmptiedOrHiddenControlGivesUpTheProgramsSelection) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    click("pasteModeSegment");
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    const std::vector<Case> cases{
        {"paste editor emptied", [&] { click("clearComposerButton"); }},
        {"paste editor hidden", [&] { click("singleModeSegment"); }},
        {"edit box closed", [&] { click("doneButton"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setPlainText("A=1");
        settle();
        QGuiApplication::clipboard()->setText("held by the program", QClipboard::Selection);
        ASSERT_EQ(primary(), "held by the program");
        c.act();
        EXPECT_FALSE(QGuiApplication::clipboard()->ownsSelection());
        EXPECT_TRUE(primary().isEmpty());
    }
}

} // namespace
} // namespace quorvel::testing
