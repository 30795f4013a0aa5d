#pragma once

#include "core/storage/Keychain.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

// The keychain on the freedesktop Secret Service (gnome-keyring and its peers), through libsecret.
// An item carries the schema "org.quorvel.Quorvel.item" with the string attributes "service" and
// "account" and the given label; the Secret Service has no place for a description, so none is kept.
// New items go to the default collection, updates change the found items wherever they live.
// Not found is answered only when no collection is locked, since a locked one might hold the item.
// It talks to the session bus of the environment and keeps nothing between calls, so a restarted daemon
// is simply found again. A call waits at most callTimeout for any answer; only a prompt, which a person
// answers, has no bound.
class SecretServiceKeychain final : public Keychain {
public:
    // The failures this layer tells apart, besides keychainItemNotFound.
    static constexpr KeychainStatus serviceUnavailable = -25291;
    static constexpr KeychainStatus noDefaultCollection = -25307;
    static constexpr KeychainStatus collectionLocked = -25308;
    static constexpr KeychainStatus unlockDismissed = -128;
    static constexpr KeychainStatus serviceFailed = -2070;

    static constexpr std::chrono::milliseconds callTimeout{5000};

    // Unlocks a locked collection holding the item (the keyring's own prompt, with its own text rather
    // than the context's reason) only when the context allows interaction; otherwise a locked item is
    // collectionLocked.
    KeychainReadResult copyMatching(const KeychainItemQuery& query,
                                    const KeychainReadContext& context) override;
    // May show the keyring's unlock prompt for a locked collection.
    KeychainStatus update(const KeychainItemQuery& query, const KeychainAttributes& attributes) override;
    KeychainStatus add(const KeychainItemQuery& query, const KeychainAttributes& attributes) override;
    // Always made: the collection's lock, and the device-owner check before the first protected read,
    // are what protect the item here.
    std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                             KeychainAccessControlFlags flags) override;
    // A sentence for each status of this layer, with what the service said about the latest failure.
    std::optional<std::string> errorMessage(KeychainStatus status) override;

private:
    KeychainStatus record(KeychainStatus status, std::string detail);

    std::mutex mutex_;
    KeychainStatus lastFailure_ = keychainSuccess;
    std::string lastFailureDetail_;
};

} // namespace quorvel
