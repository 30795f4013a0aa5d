#include "core/storage/KeychainStore.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/storage/KeychainItemProtection.hpp"
#include "core/storage/StoreFile.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/Paths.hpp"
#include "core/support/WipedString.hpp"

namespace quorvel {

namespace {

constexpr const char* itemLabel = "Quorvel Secret Vault";
constexpr const char* operationPrompt = "Access the Quorvel secret vault.";

} // namespace

KeychainStore::KeychainStore(std::shared_ptr<Keychain> keychain, std::string service, std::string account,
                             std::optional<std::filesystem::path> metadataPath)
    : keychain_(std::move(keychain)), service_(std::move(service)), account_(std::move(account)),
      metadataPath_(metadataPath ? std::move(*metadataPath) : defaultMetadataPath()) {}

std::filesystem::path KeychainStore::defaultMetadataPath() {
    return paths::dataHome() / std::string(bundleIdentifier) / "vault-metadata.json";
}

KeychainItemQuery KeychainStore::baseQuery() const {
    return {service_, account_};
}

AppState KeychainStore::loadState() {
    auto data = readKeychainItem(*keychain_, baseQuery(), {operationPrompt, true});
    if (!data)
        return {};
    const ScopedWipe wipe(*data);
    return AppStateJson::decodeAppState(*data);
}

void KeychainStore::saveState(const AppState& state) {
    auto attributes = KeychainItemProtection::protectedAttributes(
        *keychain_, AppStateJson::encodeAppState(state, JsonLayout::compact), itemLabel, operationPrompt);
    const ScopedWipe wipe(*attributes.data);
    writeKeychainItem(*keychain_, baseQuery(), attributes);
}

AppState KeychainStore::loadMetadata() {
    const auto contents = storefile::read(metadataPath_);
    if (!contents)
        return {};
    AppState state = AppStateJson::decodeAppState(*contents);
    if (state.isRedacted())
        return state;
    saveMetadata(state);
    return state.redactedForMetadata();
}

void KeychainStore::saveMetadata(const AppState& state) {
    storefile::write(metadataPath_, AppStateJson::encodeMetadata(state, JsonLayout::compact));
}

std::optional<std::filesystem::path> KeychainStore::lockPath() const {
    return storefile::lockPath(metadataPath_);
}

} // namespace quorvel
