#pragma once

#include "app/window/WindowState.hpp"

#include <QObject>
#include <chrono>
#include <functional>

namespace quorvel {

class Delays;
class WindowContext;

// The window's keyring session: the unlock at launch, with one retry when it fails silently, and the reload
// after the program comes back to the front.
class UnlockFlow : public QObject {
    Q_OBJECT

public:
    // The pause before the one retry of a silently failed launch unlock.
    static constexpr std::chrono::milliseconds retryDelay{250};

    UnlockFlow(WindowContext& context, WindowState& state, Delays& delays, QObject* parent);

    void unlockFromLaunch();
    bool canReloadFromKeychain() const;
    void onApplicationStateChanged(Qt::ApplicationState applicationState);

private:
    void onUnlockAnswer(std::function<void(bool)> answer);
    void finishUnlock(bool unlocked);

    WindowContext& context_;
    WindowState& state_;
    Delays& delays_;
};

} // namespace quorvel
