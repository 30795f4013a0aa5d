/*
 * Checks Clipboard's sensitive and plain copies against the application's system clipboard. Its
 * clearing timer reads the hand-moved clock of ClipboardWithTestClock, so each deadline is reached
 * by calling pass rather than by waiting. Each fixture test starts from an emptied clipboard,
 * copies through the Clipboard, moves the clock, and reads back the text, the MIME formats and the
 * marker bytes through the small helpers below. The last test builds an AppModel on a
 * ClipboardPort taken from the same test object and checks that its copies reach the system
 * clipboard and set the model's status.
 */
#include "app/clipboard/ClipboardTestSupport.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "core/support/BundleIdentifier.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Needs a QGuiApplication to exist, since the clipboard object belongs to it.
QClipboard& system() {
    return *QGuiApplication::clipboard();
}

QString clipboardText() {
    return system().text(QClipboard::Clipboard);
}

QStringList formats() {
    const QMimeData* data = system().mimeData(QClipboard::Clipboard);
    // With no contents at all this gives an empty list, so an empty clipboard and a marked empty
    // text compare differently.
    return data != nullptr ? data->formats() : QStringList();
}

QByteArray dataOf(const QString& format) {
    return system().mimeData(QClipboard::Clipboard)->data(format);
}

class ClipboardCopies : public ::testing::Test {
protected:
    // Emptied before each test so that contents or formats left by an earlier test cannot satisfy
    // or spoil the formats() comparisons.
    void SetUp() override { system().clear(QClipboard::Clipboard); }

    ClipboardWithTestClock test;
    // Declared after `test`, so the reference binds to a member that members' declaration order
    // has already constructed.
    Clipboard& clipboard = test.clipboard;
};

TEST_F(ClipboardCopies, SensitiveCopyIsMarkedAndClearedNinetySecondsLater) {
    clipboard.copySensitive("s3cr3t-value");
    EXPECT_EQ(clipboardText(), "s3cr3t-value");
    EXPECT_EQ(formats(),
              (QStringList{"text/plain", "x-kde-passwordManagerHint", "org.nspasteboard.ConcealedType",
                           "org.nspasteboard.TransientType", "org.nspasteboard.source"}));
    EXPECT_EQ(dataOf("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(dataOf("org.nspasteboard.ConcealedType"), "");
    EXPECT_EQ(dataOf("org.nspasteboard.TransientType"), "");
    EXPECT_EQ(dataOf("org.nspasteboard.source").toStdString(), bundleIdentifier);

    // 89 seconds in, the text is still there; the next second reaches 90, so the clear happens
    // exactly at the deadline and not before.
    test.pass(89s);
    EXPECT_EQ(clipboardText(), "s3cr3t-value");
    test.pass(1s);
    // Cleared to a marked empty text, never to an empty clipboard that a manager might refill.
    EXPECT_EQ(clipboardText(), "");
    EXPECT_EQ(formats(), (QStringList{"text/plain", "x-kde-passwordManagerHint"}));
    EXPECT_EQ(dataOf("x-kde-passwordManagerHint"), "secret");
    EXPECT_FALSE(clipboard.hasPendingClear());
}

TEST_F(ClipboardCopies, OnlyTheLatestSensitiveCopyIsClearedNinetySecondsAfterIt) {
    clipboard.copySensitive("first");
    test.pass(30s);
    clipboard.copySensitive("second");
    // The first copy was at 0 s and the second at 30 s; 30 + 60 puts the clock at 90 s, the first
    // deadline. The next 30 s reach 120 s, which is the second copy's deadline.
    test.pass(60s); // the first copy's deadline
    EXPECT_EQ(clipboardText(), "second");
    test.pass(30s);
    EXPECT_EQ(clipboardText(), "");
}

TEST_F(ClipboardCopies, AnotherCopyMadeMeanwhileIsNeverCleared) {
    clipboard.copySensitive("s3cr3t-value");
    // Written straight to the system clipboard, behind the Clipboard's back, as another program's
    // copy would be.
    system().setText("someone else's text", QClipboard::Clipboard);
    test.pass(90s);
    EXPECT_EQ(clipboardText(), "someone else's text");
    EXPECT_FALSE(clipboard.hasPendingClear());
}

TEST_F(ClipboardCopies, PlainCopyHasNoMarkersAndLeavesAPendingClearArmed) {
    clipboard.copyPlain("/home/dev/project");
    EXPECT_EQ(clipboardText(), "/home/dev/project");
    EXPECT_EQ(formats(), QStringList{"text/plain"});
    EXPECT_FALSE(clipboard.hasPendingClear());

    clipboard.copySensitive("s3cr3t-value");
    // The plain copy does not disarm the sensitive copy's pending clear. At the deadline the
    // clipboard holds different text, so that text is left alone.
    clipboard.copyPlain("API_KEY");
    EXPECT_TRUE(clipboard.hasPendingClear());
    test.pass(90s);
    EXPECT_EQ(clipboardText(), "API_KEY");

    // The same text copied plainly is the same text: it goes at the sensitive copy's deadline.
    clipboard.copySensitive("s3cr3t-value");
    clipboard.copyPlain("s3cr3t-value");
    test.pass(90s);
    EXPECT_EQ(clipboardText(), "");
}

TEST_F(ClipboardCopies, AnEmptyTextIsCopiedAndClearedLikeAnyOther) {
    // An empty sensitive value still sets a text/plain entry, so it is not confused with a
    // clipboard holding nothing.
    clipboard.copySensitive("");
    EXPECT_TRUE(formats().contains("text/plain"));
    EXPECT_EQ(clipboardText(), "");
    test.pass(90s);
    EXPECT_EQ(formats(), (QStringList{"text/plain", "x-kde-passwordManagerHint"}));
}

TEST_F(ClipboardCopies, TheDeadlineCountsTimeSpentSuspended) {
    clipboard.copySensitive("s3cr3t-value");
    // An hour of suspend passes on the boot clock while no awake time passes at all.
    test.pass(1h);
    EXPECT_EQ(clipboardText(), "");
}

TEST_F(ClipboardCopies, QuittingClearsAPendingCopyThatIsStillThere) {
    clipboard.copySensitive("s3cr3t-value");
    // Runs the pending clear at once, without waiting for the deadline.
    clipboard.clearPendingNow();
    EXPECT_EQ(clipboardText(), "");
    EXPECT_FALSE(clipboard.hasPendingClear());

    clipboard.copySensitive("s3cr3t-value");
    system().setText("someone else's text", QClipboard::Clipboard);
    clipboard.clearPendingNow();
    EXPECT_EQ(clipboardText(), "someone else's text");

    // Nothing pending: a plain copy stays.
    clipboard.copyPlain("/home/dev/project");
    clipboard.clearPendingNow();
    EXPECT_EQ(clipboardText(), "/home/dev/project");
}

TEST(AppModelClipboard, CopiesGoThroughTheClipboardAndSetTheirStatus) {
    auto test = std::make_shared<ClipboardWithTestClock>();
    AppModel::Dependencies dependencies;
    // This aliasing shared_ptr shares ownership of `test` while pointing at its clipboard member,
    // so the model keeps the whole test object alive for as long as it holds the port.
    dependencies.clipboard = std::shared_ptr<ClipboardPort>(test, &test->clipboard);
    AppModel model(std::move(dependencies));

    model.copySensitiveToClipboard("s3cr3t-value", std::string("API_KEY"));
    EXPECT_EQ(model.status(), "Copied API_KEY to clipboard");
    EXPECT_EQ(clipboardText(), "s3cr3t-value");
    EXPECT_TRUE(formats().contains("x-kde-passwordManagerHint"));

    // With no label, the status keeps the earlier text.
    model.copySensitiveToClipboard("KEY=value\n", std::nullopt); // the export sets its own status
    EXPECT_EQ(model.status(), "Copied API_KEY to clipboard");

    model.copyToClipboard("/home/dev/project", "project path");
    EXPECT_EQ(model.status(), "Copied project path to clipboard");
    EXPECT_EQ(formats(), QStringList{"text/plain"});
}

} // namespace
} // namespace quorvel
