/*
 * Puts text on the clipboard through the model's clipboard port, which may be absent, and reports
 * the copy in the status line; both calls must come from the model's own thread.
 */
#include "app/clipboard/ClipboardPort.hpp"
#include "app/viewmodel/AppModel.hpp"

#include <QThread>

namespace quorvel {

void AppModel::copyToClipboard(const std::string& text, const std::string& label) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (dependencies_.clipboard)
        dependencies_.clipboard->copyPlain(text);
    setStatus("Copied " + label + " to clipboard");
}

void AppModel::copySensitiveToClipboard(const std::string& text, std::optional<std::string> label) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (dependencies_.clipboard)
        dependencies_.clipboard->copySensitive(text);
    // A sensitive copy without a label leaves the status line unchanged.
    if (label)
        setStatus("Copied " + *label + " to clipboard");
}

} // namespace quorvel
