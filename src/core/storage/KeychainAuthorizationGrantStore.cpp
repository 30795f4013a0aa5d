/*
 * Keeps the approval grant list in one generic-password keychain item found by service and
 * account. Loading reads the item without allowing a prompt and decodes its JSON; saving encodes
 * the whole list compactly through KeychainSecretText, then updates or adds the item with its
 * label, description and device-only accessibility.
 */
#include "core/storage/KeychainAuthorizationGrantStore.hpp"

#include "core/model/ApprovalJson.hpp"
#include "core/storage/KeychainSecretText.hpp"

namespace quorvel {

namespace {

constexpr const char* itemLabel = "Quorvel CLI Approval Grants";
constexpr const char* operationPrompt = "Check Quorvel CLI approval grants.";

} // namespace

KeychainAuthorizationGrantStore::KeychainAuthorizationGrantStore(std::shared_ptr<Keychain> keychain,
                                                                 std::string service, std::string account)
    : keychain_(std::move(keychain)), service_(std::move(service)), account_(std::move(account)) {}

// Reads and writes build the same query, so both address the same single item.
KeychainItemQuery KeychainAuthorizationGrantStore::baseQuery() const {
    return {service_, account_};
}

std::vector<AuthorizationGrant> KeychainAuthorizationGrantStore::loadGrants() {
    // With interaction not allowed, a read that would need a prompt fails and throws instead of
    // asking; no item means no grants.
    const auto data = readKeychainItem(*keychain_, baseQuery(), {operationPrompt, false});
    if (!data)
        return {};
    return ApprovalJson::decodeGrants(*data);
}

void KeychainAuthorizationGrantStore::saveGrants(const std::vector<AuthorizationGrant>& grants) {
    KeychainAttributes attributes;
    attributes.data = KeychainSecretText::encode(ApprovalJson::encodeGrants(grants, JsonLayout::compact));
    attributes.accessible = KeychainAccessibility::whenUnlockedThisDeviceOnly;
    attributes.label = itemLabel;
    attributes.description = operationPrompt;
    writeKeychainItem(*keychain_, baseQuery(), attributes);
}

} // namespace quorvel
