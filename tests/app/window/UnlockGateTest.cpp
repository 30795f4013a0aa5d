#include "app/support/Screenshots.hpp"
#include "app/window/WindowTestSupport.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/storage/KeychainStore.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::testing {
namespace {

// A keyring that holds no item, with its own unlock dialog, which a person answers: once shown, the unlock
// step waits on it until it is dismissed. Only the unlock after showDialog() shows it, as a prompt that
// Cancel dismisses or as a dialog that only the keyring closes.
class DialogKeychain final : public Keychain {
public:
    void showDialog(DialogWait kind = DialogWait::dismissible) {
        kind_ = kind;
        show_ = true;
    }

    KeychainReadResult copyMatching(const KeychainItemQuery&, const KeychainReadContext&) override {
        return {keychainItemNotFound, std::nullopt, std::nullopt};
    }
    KeychainResult update(const KeychainItemQuery&, const KeychainAttributes&) override {
        return {keychainItemNotFound, std::nullopt};
    }
    KeychainResult add(const KeychainItemQuery&, const KeychainAttributes&) override { return {}; }
    std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                             KeychainAccessControlFlags flags) override {
        return KeychainAccessControl{accessibility, flags};
    }
    std::optional<std::string> errorMessage(KeychainStatus) override { return std::nullopt; }

    KeychainResult unlock(const KeychainItemQuery&, const KeychainReadContext&) override {
        if (!show_.exchange(false))
            return {};
        tell(kind_);
        {
            std::unique_lock lock(mutex_);
            dismissed_.wait(lock, [&] { return dismissal_; });
            dismissal_ = false;
        }
        tell(DialogWait::none);
        return {SecretServiceKeychain::unlockDismissed,
                "The system keyring stayed locked: its unlock was dismissed."};
    }
    void watchDialogs(DialogWatcher watcher) override {
        const std::lock_guard lock(mutex_);
        watcher_ = std::move(watcher);
    }
    void dismissDialogs() override {
        const std::lock_guard lock(mutex_);
        dismissal_ = true;
        dismissed_.notify_all();
    }

private:
    void tell(DialogWait waiting) {
        DialogWatcher watcher;
        {
            const std::lock_guard lock(mutex_);
            watcher = watcher_;
        }
        if (watcher)
            watcher(waiting);
    }

    std::atomic<bool> show_ = false;
    std::atomic<DialogWait> kind_ = DialogWait::dismissible;
    std::mutex mutex_;
    std::condition_variable dismissed_;
    bool dismissal_ = false;
    DialogWatcher watcher_;
};

class UnlockGateTest : public WindowFixture {
protected:
    AppModel::Dependencies keychainDependencies() {
        AppModel::Dependencies deps = dependencies();
        auto store = std::make_shared<KeychainStore>(keychain, "org.quorvel.Quorvel", "vault-state",
                                                     dir / "vault-metadata.json");
        deps.makeService = [this, store, prompt = prompt] {
            return std::make_shared<VaultService>(store, prompt, FileAccess::local(), [this] { return now; });
        };
        deps.keychain = keychain;
        return deps;
    }

    std::shared_ptr<DialogKeychain> keychain = std::make_shared<DialogKeychain>();
};

} // namespace

// While the unlock waits on the keyring's own dialog, the gate says so and offers Cancel, which dismisses
// that dialog: the unlock ends with the keyring's sentence, and the next one authenticates.
TEST_F(UnlockGateTest, TheGateTellsOfTheKeyringsDialogAndItsCancelDismissesIt) {
    prompt->refuseWith(std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::userCancel)));
    open(keychainDependencies());
    ASSERT_TRUE(
        spinUntil([&] { return window->errorAlert() != nullptr && !window->windowState().isUnlocking; }));
    window->errorAlert()->button(QMessageBox::Ok)->click();
    settle();
    auto* line = find<QLabel>("unlockGateLine");
    auto* cancel = find<QPushButton>("unlockGateCancelButton");
    auto* gateButton = find<QPushButton>("unlockGateButton");
    const QString usualLine = line->text();
    EXPECT_FALSE(cancel->isVisible());

    keychain->showDialog();
    prompt->approve();
    gateButton->click();
    // No settle while the dialog is up: the unlock's job waits on it.
    ASSERT_TRUE(spinUntil([&] { return cancel->isVisible(); }));
    EXPECT_EQ(line->text(), "Waiting for the keyring's dialog…");
    EXPECT_EQ(gateButton->text(), "Waiting for Authentication");
    EXPECT_FALSE(gateButton->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    saveWindowScreenshots(*window, "unlock-gate-keyring-dialog");

    cancel->click();
    ASSERT_TRUE(
        spinUntil([&] { return window->errorAlert() != nullptr && !window->windowState().isUnlocking; }));
    settle();
    EXPECT_EQ(window->errorAlert()->text().toStdString(),
              "Keychain error: The system keyring stayed locked: its unlock was dismissed.");
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(line->text(), usualLine);
    window->errorAlert()->button(QMessageBox::Ok)->click();
    settle();

    gateButton->click();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_TRUE(window->windowState().isUnlocked);
}

// A dialog that no call closes (KeePassXC's, held over a search): the gate says that it must be closed in the
// keyring, and Cancel, still there, ends the wait here.
TEST_F(UnlockGateTest, TheGateSaysWhereADialogThatItCannotCloseIsClosed) {
    prompt->refuseWith(std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::userCancel)));
    open(keychainDependencies());
    ASSERT_TRUE(
        spinUntil([&] { return window->errorAlert() != nullptr && !window->windowState().isUnlocking; }));
    window->errorAlert()->button(QMessageBox::Ok)->click();
    settle();
    auto* line = find<QLabel>("unlockGateLine");
    auto* cancel = find<QPushButton>("unlockGateCancelButton");

    keychain->showDialog(Keychain::DialogWait::closedInProvider);
    prompt->approve();
    find<QPushButton>("unlockGateButton")->click();
    // No settle while the dialog is up: the unlock's job waits on it.
    ASSERT_TRUE(spinUntil([&] { return cancel->isVisible(); }));
    EXPECT_EQ(line->text(), "Waiting for the keyring's own dialog. To cancel it, close it in the keyring.");
    saveWindowScreenshots(*window, "unlock-gate-keyring-own-dialog");
    cancel->click();
    ASSERT_TRUE(
        spinUntil([&] { return window->errorAlert() != nullptr && !window->windowState().isUnlocking; }));
    EXPECT_FALSE(cancel->isVisible());
}

} // namespace quorvel::testing
