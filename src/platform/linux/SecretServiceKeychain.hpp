#pragma once

#include "core/storage/Keychain.hpp"
#include "platform/linux/DialogWaits.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

// The keychain on the freedesktop Secret Service (gnome-keyring and its peers), through libsecret.
// An item carries the schema "org.quorvel.Quorvel.item" with the string attributes "service" and
// "account" and the given label; the Secret Service has no place for a description, so none is kept.
// New items go to the default collection, updates change the found items wherever they live.
// Not found is answered only when no collection is locked, since a locked one might hold the item.
//
// It keeps one connection with its encrypted session, and the object path of each item it found, between
// calls; a restarted daemon, a closed bus, a vanished item or a collection locked again make it find them
// anew by itself. Calls on several threads at once each get a connection of their own. Every step waits
// at most callTimeout for an answer, a step that carries a secret longer by its size (for a read, the
// largest secret this keychain has carried, or the size the context expects); only a prompt, which a
// person answers, has no bound, and the unlock's search while the provider holds it open for a dialog of its
// own and still answers otherwise.
class SecretServiceKeychain final : public Keychain {
public:
    // The failures this layer tells apart, besides keychainItemNotFound.
    static constexpr KeychainStatus serviceUnavailable = -25291;
    static constexpr KeychainStatus noDefaultCollection = -25307;
    static constexpr KeychainStatus collectionLocked = -25308;
    static constexpr KeychainStatus unlockDismissed = -128;
    static constexpr KeychainStatus serviceFailed = -2070;
    // No answer in time: the call may still take effect afterwards.
    static constexpr KeychainStatus timedOut = -2071;
    // The keyring left the bus with the call unanswered: it may have taken effect.
    static constexpr KeychainStatus stoppedDuringCall = -2072;
    // The bus cut the connection as a large secret was sent.
    static constexpr KeychainStatus tooLargeForBus = -2073;

    static constexpr std::chrono::milliseconds callTimeout{5000};
    // What a step that carries a secret waits on top, per whole MiB of the secret: a large item on a
    // busy machine must not time out where it would have completed.
    static constexpr std::chrono::milliseconds timeoutPerMiB{400};
    static std::chrono::milliseconds callTimeoutFor(std::size_t secretSize);

    SecretServiceKeychain();
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    // Unlocks a locked collection holding the item (the keyring's own prompt, with its own text rather
    // than the context's reason) only when the context allows interaction; otherwise a locked item, or any
    // locked collection before a search, is collectionLocked and no provider shows anything.
    KeychainReadResult copyMatching(const KeychainItemQuery& query,
                                    const KeychainReadContext& context) override;
    // With interaction allowed: unlocks what holds the item, or with no item every collection, through the
    // keyring's prompt or the provider's own dialog (a search some providers hold open while theirs is
    // up), waiting as long as the person takes (dismissDialogs() and cancelPrompts() end the wait); every
    // other call keeps its bound. A dialog answered with nothing unlocked is a dismissal. No item found,
    // with nothing left locked, is the answer of the read or update of the query that follows at once,
    // which then does not search again.
    KeychainResult unlock(const KeychainItemQuery& query, const KeychainReadContext& context) override;
    // May show the keyring's unlock prompt for a locked collection.
    KeychainResult update(const KeychainItemQuery& query, const KeychainAttributes& attributes) override;
    KeychainResult add(const KeychainItemQuery& query, const KeychainAttributes& attributes) override;
    // Always made: the collection's lock, and the device-owner check before the first protected read,
    // are what protect the item here.
    std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                             KeychainAccessControlFlags flags) override;
    // A sentence for each status of this layer; a failed call carries its own, with what the service said.
    std::optional<std::string> errorMessage(KeychainStatus status) override;

    // The waits on the keyring's prompts.
    void watchDialogs(DialogWatcher watcher) override;
    void dismissDialogs() override;

    // Ends every wait of this keychain for a person, now and later: the program is quitting.
    void cancelPrompts();
    // cancelPrompts() of every keychain in the process.
    static void cancelPromptsInProcess();

private:
    class Session;

    // Runs `step` on the kept session, or on a new one when it is in use or no longer good; a kept session
    // that turns out stale is replaced and the step runs once more.
    template <typename Result, typename Step> Result withSession(Step step);
    // A later read waits as long as the largest secret needs.
    void noteSecretSize(std::size_t size);

    std::mutex mutex_;
    DialogWaits waits_;
    std::unique_ptr<Session> kept_;
    std::atomic<std::size_t> largestSecret_ = 0;
};

} // namespace quorvel
