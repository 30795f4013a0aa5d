// The clipboard against a real X server, read back by another X client (xclip), as clipboard managers and
// other programs see it.
#include "app/clipboard/ClipboardTestSupport.hpp"
#include "app/support/XvfbApplication.hpp"
#include "support/ProcessMemory.hpp"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

class X11Clipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application_ = std::make_unique<XvfbApplication>(); }
    static void TearDownTestSuite() { application_.reset(); }

    void TearDown() override {
        if (otherOwner_.state() != QProcess::NotRunning) {
            otherOwner_.kill();
            otherOwner_.waitForFinished(5000);
        }
    }

    // Runs xclip on the clipboard selection while this program keeps answering the X server, since the
    // contents come from this very process while it owns the clipboard.
    static QByteArray xclip(const QStringList& arguments) {
        QProcess process;
        process.start("xclip", QStringList{"-selection", "clipboard"} + arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        return process.readAllStandardOutput();
    }

    static QByteArray read(const QString& target = "UTF8_STRING") { return xclip({"-t", target, "-o"}); }

    static QStringList targets() {
        return QString::fromUtf8(xclip({"-t", "TARGETS", "-o"})).split('\n', Qt::SkipEmptyParts);
    }

    // Another program takes the clipboard (xclip stays in the foreground until it loses it).
    void copyElsewhere(const QByteArray& text) {
        otherOwner_.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
        ASSERT_TRUE(otherOwner_.waitForStarted(5000));
        otherOwner_.write(text);
        otherOwner_.closeWriteChannel();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000));
    }

    static inline std::unique_ptr<XvfbApplication> application_;

    QProcess otherOwner_;
};

TEST_F(X11Clipboard, OtherClientsSeeTheTextAndTheHintAndThenTheClear) {
    ClipboardWithTestClock test;
    test.clipboard.copySensitive("s3cr3t-value");

    const QStringList offered = targets();
    EXPECT_TRUE(offered.contains("x-kde-passwordManagerHint")) << offered.join(' ').toStdString();
    EXPECT_TRUE(offered.contains("UTF8_STRING"));
    EXPECT_EQ(read(), "s3cr3t-value");
    EXPECT_EQ(read("x-kde-passwordManagerHint"), "secret");

    test.pass(90s);
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(targets().contains("x-kde-passwordManagerHint"));
}

TEST_F(X11Clipboard, AnotherProgramsCopyIsLeftAlone) {
    ClipboardWithTestClock test;
    test.clipboard.copySensitive("s3cr3t-value");
    copyElsewhere("copied in a terminal");
    test.pass(90s);
    EXPECT_FALSE(test.clipboard.hasPendingClear());
    EXPECT_EQ(read(), "copied in a terminal");
}

TEST_F(X11Clipboard, QuittingClearsWhatWouldOtherwiseOutliveTheProgram) {
    ClipboardWithTestClock test;
    test.clipboard.copySensitive("s3cr3t-value");
    test.clipboard.clearPendingNow();
    EXPECT_EQ(read(), "");

    test.clipboard.copySensitive("s3cr3t-value");
    copyElsewhere("copied in a terminal");
    test.clipboard.clearPendingNow();
    EXPECT_EQ(read(), "copied in a terminal");
}

// Once cleared, the value is nowhere in the program's memory as Qt's strings hold it, freed blocks included,
// also after another client read it in every text form: the contents held its one such copy.
TEST_F(X11Clipboard, TheClearLeavesNoCopyOfTheValueInMemory) {
    if (testing::freedBlocksStayUnused)
        GTEST_SKIP() << "freed blocks are kept out of reuse in this build";
    constexpr std::string_view value = "swept-value-5c1d";
    ClipboardWithTestClock test;
    test.clipboard.copySensitive(std::string(value));
    EXPECT_EQ(testing::utf16CopiesInMemory(value).size(), 1u) << "the sweep does not see the contents' text";
    for (const char* target : {"UTF8_STRING", "STRING", "TEXT", "text/plain"})
        EXPECT_EQ(read(target), QByteArray(value.data(), qsizetype(value.size()))) << target;

    test.pass(90s);
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(testing::utf16CopiesInMemory(value).empty());
}

} // namespace
} // namespace quorvel
