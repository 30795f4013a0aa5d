#include "app/clipboard/SensitiveMimeData.hpp"

#include "app/clipboard/ClipboardTestSupport.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// The first `count` characters at `buffer` are all zero.
bool isZero(const QChar* buffer, qsizetype count) {
    return std::all_of(buffer, buffer + count, [](QChar c) { return c.unicode() == 0; });
}

TEST(QStringWipe, OverwritesABufferHeldAloneAndLeavesASharedOneToItsOtherHolder) {
    for (const QString& secret : {QStringLiteral("s3cr3t"), QString(300, QChar('s'))}) {
        QString text = secret;
        text.detach();
        const QChar* buffer = text.constData();
        const qsizetype capacity = text.capacity();
        wipe(text);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(text.constData(), buffer) << "the buffer is kept, so nothing is freed unwiped";
        EXPECT_TRUE(isZero(buffer, capacity));

        // A text that begins inside its buffer, after a removal at the front: the whole buffer goes, and
        // nothing past its end is written.
        QString trimmed = secret + secret;
        trimmed.detach();
        trimmed.remove(0, secret.size());
        const QChar* start = trimmed.constData() - trimmed.data_ptr().freeSpaceAtBegin();
        const qsizetype allocated = trimmed.capacity();
        wipe(trimmed);
        EXPECT_TRUE(isZero(start, allocated));

        QString kept = secret;
        QString shared = kept;
        wipe(shared);
        EXPECT_TRUE(shared.isEmpty());
        EXPECT_EQ(kept, secret);
    }
}

TEST(SensitiveMimeData, WipingOverwritesTheTextAndOffersItNoMore) {
    const std::unique_ptr<QMimeData> contents = Clipboard::sensitiveContents("s3cr3t-value");
    auto* sensitive = qobject_cast<SensitiveMimeData*>(contents.get());
    ASSERT_NE(sensitive, nullptr);
    const QChar* buffer = sensitive->text().constData();
    ASSERT_EQ(QString(buffer, 12), "s3cr3t-value");

    sensitive->wipe();
    EXPECT_TRUE(isZero(buffer, 12));
    EXPECT_FALSE(sensitive->hasText());
    EXPECT_TRUE(sensitive->text().isEmpty());
    // The markers stay: what is left is still no one's history.
    EXPECT_EQ(sensitive->data("x-kde-passwordManagerHint"), "secret");
}

// The contents that hold the value are deleted, and so wiped, at the clear, at the next copy and when
// another copy replaces them; the clipboard object keeps no plain copy of its own either.
TEST(SensitiveMimeData, TheContentsThatHoldAValueGoWhenItIsClearedOrReplaced) {
    QClipboard& system = *QGuiApplication::clipboard();
    ClipboardWithTestClock test;
    const auto offered = [&] {
        return QPointer<QMimeData>(const_cast<QMimeData*>(system.mimeData(QClipboard::Clipboard)));
    };

    test.clipboard.copySensitive("s3cr3t-value");
    QPointer<QMimeData> first = offered();
    ASSERT_NE(qobject_cast<SensitiveMimeData*>(first.data()), nullptr);
    test.pass(90s);
    EXPECT_TRUE(first.isNull()) << "the cleared value's contents are still alive";

    test.clipboard.copySensitive("first-value");
    first = offered();
    test.clipboard.copySensitive("second-value");
    EXPECT_TRUE(first.isNull());
    QPointer<QMimeData> second = offered();
    system.setText("someone else's text", QClipboard::Clipboard);
    EXPECT_TRUE(second.isNull());
    test.pass(90s);
    EXPECT_EQ(system.text(QClipboard::Clipboard), "someone else's text");
}

} // namespace
} // namespace quorvel
