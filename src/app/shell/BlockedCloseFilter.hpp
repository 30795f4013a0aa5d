#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace quorvel {

// The title-bar close of a window while a window-modal dialog of its own (the password prompt, a sheet)
// is open. Qt drops the window manager's close request for a blocked window; on X11 this sees the request
// first and hands it to `onClose` instead. Elsewhere, and while nothing blocks the window, it does nothing.
// Install it on the application with installNativeEventFilter; remove it before the window goes.
class BlockedCloseFilter final : public QAbstractNativeEventFilter {
public:
    BlockedCloseFilter(QWidget& window, std::function<void()> onClose);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool blocked() const;

    QPointer<QWidget> window_;
    std::function<void()> onClose_;
    std::uint32_t protocols_ = 0;
    std::uint32_t deleteWindow_ = 0;
};

} // namespace quorvel
