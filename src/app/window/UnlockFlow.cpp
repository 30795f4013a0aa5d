#include "app/window/UnlockFlow.hpp"

#include "app/viewmodel/AppModel.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/window/Delays.hpp"
#include "app/window/WindowContext.hpp"

#include <QTimer>

namespace quorvel {

UnlockFlow::UnlockFlow(WindowContext& context, WindowState& state, Delays& delays, QObject* parent)
    : QObject(parent), context_(context), state_(state), delays_(delays) {}

void UnlockFlow::unlockFromLaunch() {
    if (state_.isUnlocked || state_.isUnlocking)
        return;
    state_.isUnlocking = true;
    context_.requestRender();
    // The model fails silently only while it has no service; every other failure sets its message. That is
    // read here, not when the answer arrives: the answer reaches this window a turn of the event loop after
    // the message opened the alert, and an alert closed in that turn must not read as a silent failure.
    const bool silentIfRefused = context_.model().service() == nullptr;
    onUnlockAnswer([this, silentIfRefused](bool unlocked) {
        // A silent failure means the service is not built yet: one more try, a quarter second later.
        if (!unlocked && silentIfRefused && !context_.model().errorMessage()) {
            delays_.after(retryDelay, *this,
                          [this] { onUnlockAnswer([this](bool again) { finishUnlock(again); }); });
            return;
        }
        finishUnlock(unlocked);
    });
}

void UnlockFlow::onUnlockAnswer(std::function<void(bool)> answer) {
    onGuiThread(this, context_.model().unlock(), std::move(answer));
}

void UnlockFlow::finishUnlock(bool unlocked) {
    state_.isUnlocking = false;
    if (unlocked)
        state_.isUnlocked = true;
    context_.requestRender();
}

bool UnlockFlow::canReloadFromKeychain() const {
    const AppModel& model = context_.model();
    return state_.isUnlocked && !state_.isUnlocking && !state_.composer.showEditControls &&
           !model.presentImporter() && model.service() != nullptr && model.hasUnlockedSecretState() &&
           !model.isWorking();
}

void UnlockFlow::onApplicationStateChanged(Qt::ApplicationState applicationState) {
    if (applicationState == Qt::ApplicationActive) {
        state_.scenePhase = ScenePhase::active;
        if (!state_.shouldReloadAfterActivation)
            return;
        // Cleared even when the reload is refused: a refused reload is dropped, not put off.
        state_.shouldReloadAfterActivation = false;
        QTimer::singleShot(0, this, [this] {
            if (canReloadFromKeychain())
                context_.model().reload("Reloaded after app activation");
        });
        return;
    }
    state_.scenePhase =
        applicationState == Qt::ApplicationInactive ? ScenePhase::inactive : ScenePhase::background;
    if (state_.isUnlocked)
        state_.shouldReloadAfterActivation = true;
}

} // namespace quorvel
