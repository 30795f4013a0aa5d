#pragma once

#include "core/model/QuorvelError.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvel {

// The status of a keychain operation: success, no such item, or any other value for a failure.
using KeychainStatus = std::int32_t;
inline constexpr KeychainStatus keychainSuccess = 0;
inline constexpr KeychainStatus keychainItemNotFound = -25300;

// When an item may be read at all.
enum class KeychainAccessibility { whenUnlockedThisDeviceOnly };

// What an access control demands on top of its accessibility.
enum class KeychainAccessControlFlags : std::uint32_t { userPresence = 1 };

struct KeychainAccessControl {
    KeychainAccessibility accessibility;
    KeychainAccessControlFlags flags;

    friend bool operator==(const KeychainAccessControl&, const KeychainAccessControl&) = default;
};

// One generic-password item, found by its service and account.
struct KeychainItemQuery {
    std::string service;
    std::string account;
};

// Handed to a read: the reason shown if the system must ask for the device owner, and whether it may
// show any prompt at all (when not, a read that would need one fails instead).
struct KeychainReadContext {
    std::string localizedReason;
    bool interactionAllowed = true;
    // What is known of the data's size, if anything: a keychain may bound its wait by it.
    std::size_t expectedSize = 0;
};

// What update and add write; an absent entry is left as it is.
struct KeychainAttributes {
    std::optional<std::string> data;
    std::optional<KeychainAccessControl> accessControl;
    std::optional<KeychainAccessibility> accessible;
    std::optional<std::string> label;
    std::optional<std::string> description;
};

// What an update or add did. A failure carries its own sentence when the system gave one for this very
// call, so that no call can report another's; without one `Keychain::errorMessage` speaks for the status.
struct KeychainResult {
    KeychainStatus status = keychainSuccess;
    std::optional<std::string> message;

    friend bool operator==(const KeychainResult&, const KeychainResult&) = default;
};

struct KeychainReadResult {
    KeychainStatus status = keychainSuccess;
    std::optional<std::string> data;
    std::optional<std::string> message;
};

// The platform operations the keychain stores are built on. A locked store, a dismissed unlock or an
// unreachable service must be a failure, never keychainItemNotFound: a store that reads "not found"
// starts empty and its next save overwrites the real item.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Opens whatever keeps the item from being read or written (a locked keyring), with the system's own
    // prompt when the context allows interaction, waiting as long as the person takes. Called before the
    // caller takes any lock of its own, so that the later calls find nothing to ask. A keychain with
    // nothing to open succeeds at once.
    virtual KeychainResult unlock(const KeychainItemQuery&, const KeychainReadContext&) { return {}; }
    // The data of the first item matching the query.
    virtual KeychainReadResult copyMatching(const KeychainItemQuery& query,
                                            const KeychainReadContext& context) = 0;
    // Changes every matching item; keychainItemNotFound when there is none.
    virtual KeychainResult update(const KeychainItemQuery& query, const KeychainAttributes& attributes) = 0;
    virtual KeychainResult add(const KeychainItemQuery& query, const KeychainAttributes& attributes) = 0;
    // Nothing when the access control cannot be made.
    virtual std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                                     KeychainAccessControlFlags flags) = 0;
    // The system's text for a status, if it has one.
    virtual std::optional<std::string> errorMessage(KeychainStatus status) = 0;

    // What the keychain waits on for a person, as told to its watcher.
    enum class DialogWait {
        none,
        // Prompts that dismissDialogs() closes.
        dismissible,
        // At least one dialog that no call can close (a search the provider holds open for it):
        // dismissDialogs() ends the wait, and the dialog stays until it is closed in the provider.
        closedInProvider,
    };
    // Told, on a thread that waits, each change of what is waited on, in the order of the changes; an
    // empty watcher is told nothing. A keychain without such dialogs never calls it.
    using DialogWatcher = std::function<void(DialogWait waiting)>;
    virtual void watchDialogs(DialogWatcher) {}
    // Dismisses the provider's dialogs waited on now: their waits end as dismissed. Any thread.
    virtual void dismissDialogs() {}
};

// QuorvelError::keychain with the failure's own message, else the system's message for the status, else
// "OSStatus " and the number.
QuorvelError keychainError(Keychain& keychain, KeychainStatus status,
                           std::optional<std::string> message = std::nullopt);

// The item's data; nothing when no item matches. Any other failure, and success without data, throw.
std::optional<std::string> readKeychainItem(Keychain& keychain, const KeychainItemQuery& query,
                                            const KeychainReadContext& context);

// Updates the item in place, or adds it when there is none; a failure throws.
void writeKeychainItem(Keychain& keychain, const KeychainItemQuery& query,
                       const KeychainAttributes& attributes);

} // namespace quorvel
