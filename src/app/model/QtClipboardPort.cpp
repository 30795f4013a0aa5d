/*
 * Writes text to the system clipboard and marks sensitive copies with a KDE hint, which clipboard
 * managers that honour it keep out of their history.
 */
#include "app/model/QtClipboardPort.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quorvel {

void QtClipboardPort::copyPlain(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

void QtClipboardPort::copySensitive(const std::string& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(text));
    data->setData("x-kde-passwordManagerHint", "secret");
    // setMimeData takes ownership of the data, hence release.
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}

void QtClipboardPort::clearPendingNow() {}

} // namespace quorvel
