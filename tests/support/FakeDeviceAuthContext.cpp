/*
 * Provides fake device-owner authentication contexts that record what the authenticator asks into
 * one shared script and answer with the script's scripted reply. The factory counts each context
 * it makes and hands every context the same script. Each evaluate() records its reason, then calls
 * the reply inline or on a thread kept in the script. The script's destructor joins those threads.
 */
#include "support/FakeDeviceAuthContext.hpp"

#include <chrono>

namespace quorvel::testing {

FakeDeviceAuthScript::~FakeDeviceAuthScript() {
    // Each reply thread reads the script through a raw pointer, so joining here keeps the script's
    // fields alive until every scripted reply has been sent.
    for (auto& thread : replyThreads)
        thread.join();
}

namespace {

class FakeDeviceAuthContext final : public DeviceAuthContext {
public:
    explicit FakeDeviceAuthContext(std::shared_ptr<FakeDeviceAuthScript> script)
        : script_(std::move(script)) {}

    void setCancelTitle(std::string title) override {
        std::lock_guard lock(script_->mutex);
        script_->cancelTitles.push_back(std::move(title));
    }

    Availability canEvaluate() override { return {script_->available, script_->availabilityError}; }

    void evaluate(const std::string& reason, Reply reply) override {
        {
            std::lock_guard lock(script_->mutex);
            ++script_->evaluations;
            script_->reasons.push_back(reason);
        }
        // Capturing the raw pointer rather than the shared_ptr means a reply thread never keeps
        // the script alive; the destructor's join covers its lifetime instead.
        auto send = [script = script_.get(), reply = std::move(reply)] {
            if (script->replyOnOtherThread)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The reply goes out replyCount times, always with the same flag and error; a count of
            // zero sends no reply at all.
            for (int i = 0; i < script->replyCount; ++i)
                reply(script->success, script->error);
        };
        if (script_->replyOnOtherThread) {
            std::lock_guard lock(script_->mutex);
            script_->replyThreads.emplace_back(std::move(send));
        } else {
            send();
        }
    }

private:
    std::shared_ptr<FakeDeviceAuthScript> script_;
};

} // namespace

DeviceAuthContextFactory fakeDeviceAuthContexts(std::shared_ptr<FakeDeviceAuthScript> script) {
    return [script = std::move(script)]() -> std::unique_ptr<DeviceAuthContext> {
        {
            std::lock_guard lock(script->mutex);
            ++script->contextsMade;
        }
        return std::make_unique<FakeDeviceAuthContext>(script);
    };
}

} // namespace quorvel::testing
