#pragma once

#include "app/clipboard/ClipboardPort.hpp"
#include "core/auth/SecretText.hpp"

#include <QObject>
#include <chrono>
#include <memory>

class QClipboard;
class QMimeData;

namespace quorvel {

class ContinuousTimer;

// The system clipboard (never the X11 primary selection, which would escape the clearing). A sensitive
// copy carries the password-manager hint that keeps clipboard managers from recording it, plus the
// concealed, transient and source markers, and is cleared `ttl` after it was made, suspend included, but
// only while the clipboard still holds that very text: another program's copy is never touched.
class Clipboard final : public QObject, public ClipboardPort {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds sensitiveClipboardTTL{90};

    // The application's clipboard and a boot-clock timer.
    Clipboard();
    Clipboard(QClipboard& clipboard, std::unique_ptr<ContinuousTimer> timer,
              std::chrono::nanoseconds ttl = sensitiveClipboardTTL);
    ~Clipboard() override;

    void copyPlain(const std::string& text) override;
    void copySensitive(const std::string& text) override;
    void clearPendingNow() override;

    bool hasPendingClear() const;

    // What a sensitive copy offers, text first, and what its clear leaves behind.
    static std::unique_ptr<QMimeData> sensitiveContents(const std::string& text);
    static std::unique_ptr<QMimeData> clearedContents();

private:
    void clearIfUnchanged();

    QClipboard& clipboard_;
    std::unique_ptr<ContinuousTimer> timer_;
    std::chrono::nanoseconds ttl_;
    // The latest sensitive text, wiped once it is cleared or replaced.
    SecretText pending_;
};

} // namespace quorvel
