#pragma once

#include "app/clipboard/ClipboardPort.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/SecretText.hpp"
#include "core/storage/FileAuthorizationGrantStore.hpp"
#include "core/storage/FileStateStore.hpp"
#include "platform/linux/PamConversation.hpp"
#include "support/ScriptedAuthenticator.hpp"
#include "support/TemporaryDirectory.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QFuture>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

// Runs the GUI thread's event loop until `done` holds or `limit` passes; never blocks it in a wait, since
// the model's continuations need the loop.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Counts the events of one type, or of every type, delivered to `target` while it lives; on the application,
// those delivered to every object of the GUI thread.
class EventCount final : public QObject {
public:
    explicit EventCount(QObject& target, std::optional<QEvent::Type> type = std::nullopt);
    ~EventCount() override;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override;

private:
    QObject& target_;
    std::optional<QEvent::Type> type_;
};

template <class T> T await(QFuture<T> future) {
    EXPECT_TRUE(spinUntil([&] { return future.isFinished(); })) << "the operation did not finish";
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// The variable with exactly that key in the vault, if both are there.
const EnvVariable* variableNamed(const EnvVault* vault, const std::string& key);

// Keeps the copies in memory, as the offscreen platform would.
class RecordingClipboard final : public ClipboardPort {
public:
    struct Copy {
        std::string text;
        bool sensitive;
        bool operator==(const Copy&) const = default;
    };
    void copyPlain(const std::string& text) override { copies.push_back({text, false}); }
    void copySensitive(const std::string& text) override { copies.push_back({text, true}); }
    void clearPendingNow() override { ++clearsAtQuit; }

    std::vector<Copy> copies;
    int clearsAtQuit = 0;
};

// The names of the model's change signals in the order they came.
class SignalLog {
public:
    explicit SignalLog(AppModel& model);
    std::vector<std::string> names;
    // The names, the given ones only, in order.
    std::vector<std::string> only(const std::vector<std::string>& wanted) const;

private:
    // The connections' receiver: they end with the log.
    std::unique_ptr<QObject> receiver_ = std::make_unique<QObject>();
};

// A model over the plain-file store in a temporary folder, a scripted prompt, a file grant store, a
// recording clipboard and the test's own pools. Seeded vaults are written through a separate service.
class AppModelHarness {
public:
    AppModelHarness();
    virtual ~AppModelHarness();

    TemporaryDirectory dir;
    std::filesystem::path statePath;
    std::filesystem::path grantsPath;
    std::shared_ptr<FileStateStore> store;
    std::shared_ptr<ScriptedAuthenticator> prompt = std::make_shared<ScriptedAuthenticator>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    Date now = makeUtcDate(2026, 6, 1, 12);
    QThreadPool servicePool;
    QThreadPool scanPool;
    std::unique_ptr<AppModel> model;

    AppModel::Dependencies dependencies();
    AppModel& make(AppModel::Dependencies deps);
    AppModel& make() { return make(dependencies()); }
    AppModel& loaded();
    AppModel& unlocked();
    // Runs the GUI thread's event loop until no service job runs but those a held prompt blocks, and a pass
    // over the event queue delivers nothing: every answer that came back, and all it queued, has run.
    bool runUntilQuiet();

    struct Seeded {
        Uuid alpha, beta;
        Uuid alphaFirst, alphaSecond, betaFirst;
    };
    // "alpha" (API_KEY=alpha-secret-1, DB_URL=alpha-secret-2) and "beta" (TOKEN=beta-secret-1).
    Seeded seed();

    const EnvVault* vault(const Uuid& id) const;
    std::string storedText() const;
};

class AppModelFixture : public ::testing::Test, public AppModelHarness {};

// Asks through the program's own dialog, as PAM would, and approves any answer.
class ConversationAuthenticator final : public Authenticating {
public:
    explicit ConversationAuthenticator(std::shared_ptr<PamConversation> conversation)
        : conversation_(std::move(conversation)) {}
    using Authenticating::unlock;
    void unlock(const std::string& reason, const ApprovalSubject&) override {
        SecretText answer;
        if (!conversation_->ask({reason, "Password:", "Cancel", false}, answer))
            throw DeviceAuthError(DeviceAuthError::Code::userCancel);
    }

private:
    std::shared_ptr<PamConversation> conversation_;
};

} // namespace quorvel::testing
