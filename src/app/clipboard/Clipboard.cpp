#include "app/clipboard/Clipboard.hpp"

#include "app/clipboard/ContinuousTimer.hpp"
#include "app/clipboard/SensitiveMimeData.hpp"
#include "app/widgets/QtText.hpp"
#include "core/support/BundleIdentifier.hpp"

#include <QAnyStringView>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quorvel {

namespace {

// The hint KDE's Klipper, CopyQ and the wl-clipboard based history tools honour: keep it out of history.
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray secretHint = QByteArrayLiteral("secret");
// The concealed, transient and source markers of the nspasteboard.org convention.
const QString concealedType = QStringLiteral("org.nspasteboard.ConcealedType");
const QString transientType = QStringLiteral("org.nspasteboard.TransientType");
const QString sourceType = QStringLiteral("org.nspasteboard.source");

} // namespace

Clipboard::Clipboard() : Clipboard(*QGuiApplication::clipboard(), std::make_unique<ContinuousTimer>()) {}

Clipboard::Clipboard(QClipboard& clipboard, std::unique_ptr<ContinuousTimer> timer,
                     std::chrono::nanoseconds ttl)
    : clipboard_(clipboard), timer_(std::move(timer)), ttl_(ttl) {
    connect(timer_.get(), &ContinuousTimer::timeout, this, &Clipboard::clearIfUnchanged);
}

Clipboard::~Clipboard() = default;

std::unique_ptr<QMimeData> Clipboard::sensitiveContents(const std::string& text) {
    // Formats are offered in the order they are set: the text first.
    auto contents = std::make_unique<SensitiveMimeData>(text);
    contents->setData(passwordManagerHint, secretHint);
    contents->setData(concealedType, QByteArray());
    contents->setData(transientType, QByteArray());
    contents->setData(sourceType, QByteArray(bundleIdentifier.data(), qsizetype(bundleIdentifier.size())));
    return contents;
}

std::unique_ptr<QMimeData> Clipboard::clearedContents() {
    // An empty text rather than an empty clipboard: some managers put their latest entry back on an empty
    // clipboard, which could be the secret itself. The hint keeps the empty text out of their history too.
    auto contents = std::make_unique<QMimeData>();
    contents->setText(QString());
    contents->setData(passwordManagerHint, secretHint);
    return contents;
}

void Clipboard::copyPlain(const std::string& text) {
    clipboard_.setText(qtText::toQString(text), QClipboard::Clipboard);
}

void Clipboard::copySensitive(const std::string& text) {
    timer_->stop();
    pending_.assign(text);
    // One setMimeData replaces the whole contents; the clipboard takes ownership.
    clipboard_.setMimeData(sensitiveContents(text).release(), QClipboard::Clipboard);
    timer_->start(ttl_);
}

void Clipboard::clearPendingNow() {
    if (!timer_->isActive())
        return;
    timer_->stop();
    clearIfUnchanged();
}

bool Clipboard::hasPendingClear() const {
    return timer_->isActive();
}

void Clipboard::clearIfUnchanged() {
    const QMimeData* current = clipboard_.mimeData(QClipboard::Clipboard);
    if (current != nullptr && current->hasText()) {
        // Compared as they are, with no third copy of the value; the text read is wiped unless it is the
        // buffer of our own contents, which goes with them.
        QString text = current->text();
        const bool unchanged = QAnyStringView::equal(
            text, QUtf8StringView(pending_.view().data(), qsizetype(pending_.view().size())));
        wipe(text);
        // Replacing our contents deletes them, and that wipes their text.
        if (unchanged)
            clipboard_.setMimeData(clearedContents().release(), QClipboard::Clipboard);
    }
    pending_.clear();
}

} // namespace quorvel
