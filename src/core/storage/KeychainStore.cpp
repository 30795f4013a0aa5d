#include "core/storage/KeychainStore.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/storage/KeychainItemProtection.hpp"
#include "core/storage/KeychainSecretText.hpp"
#include "core/storage/StateTooLargeError.hpp"
#include "core/storage/StoreFile.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Json.hpp"
#include "core/support/JsonSpans.hpp"
#include "core/support/Paths.hpp"
#include "core/support/WipedString.hpp"

namespace quorvel {

namespace {

constexpr const char* itemLabel = "Quorvel Secret Vault";
constexpr const char* operationPrompt = "Access the Quorvel secret vault.";

std::string bytes(std::size_t size) {
    return std::to_string(size) + " bytes";
}

// Without notes, exactly the bytes the file has always had; with them, the same bytes with one more member,
// from the same single pass over the state.
std::string encodedMetadata(const AppState& state, const SaveNotes& notes) {
    if (notes.empty())
        return AppStateJson::encodeMetadata(state, JsonLayout::compact);
    return AppStateJson::encodeMetadata(state, JsonLayout::compact, SaveNoteJson::memberName,
                                        [&](JsonTextWriter& writer) { SaveNoteJson::write(writer, notes); });
}

// The notes added to a file in the exact bytes this version writes without notes, as the compact writer
// would have put them: right before the empty secret list that ends every such file but its vaults. The
// sequence cannot stand inside a string, where every quote is escaped. Nothing for any other file.
std::optional<std::string> withNotes(std::string_view file, const SaveNotes& notes) {
    constexpr std::string_view start = R"({"auditEvents":[)";
    constexpr std::string_view before = R"(,"secrets":[],"vaults":[)";
    if (!file.starts_with(start) || !file.ends_with("]}") ||
        file.find(SaveNoteJson::memberName) != std::string_view::npos)
        return std::nullopt;
    const std::size_t at = file.find(before);
    if (at == std::string_view::npos || file.find(before, at + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string member = ",\"" + std::string(SaveNoteJson::memberName) +
                               "\":" + SaveNoteJson::encode(notes, JsonLayout::compact);
    std::string out;
    out.reserve(file.size() + member.size());
    out.append(file.substr(0, at)).append(member).append(file.substr(at));
    return out;
}

} // namespace

KeychainStore::KeychainStore(std::shared_ptr<Keychain> keychain, std::string service, std::string account,
                             std::optional<std::filesystem::path> metadataPath, std::size_t maxSize)
    : keychain_(std::move(keychain)), service_(std::move(service)), account_(std::move(account)),
      metadataPath_(metadataPath ? std::move(*metadataPath) : defaultMetadataPath()), maxSize_(maxSize) {}

std::filesystem::path KeychainStore::defaultMetadataPath() {
    return paths::dataHome() / std::string(bundleIdentifier) / "vault-metadata.json";
}

KeychainItemQuery KeychainStore::baseQuery() const {
    return {service_, account_};
}

void KeychainStore::unlockProtectedState() {
    KeychainResult result = keychain_->unlock(baseQuery(), {operationPrompt, true, 0});
    if (result.status != keychainSuccess)
        throw keychainError(*keychain_, result.status, std::move(result.message));
}

AppState KeychainStore::loadState() {
    // The item holds at least what its redacted copy holds.
    std::error_code error;
    const auto metadataSize = std::filesystem::file_size(metadataPath_, error);
    auto data = readKeychainItem(*keychain_, baseQuery(),
                                 {operationPrompt, true, error ? 0 : static_cast<std::size_t>(metadataSize)});
    if (!data) {
        if (const auto listed = loadMetadata().vaults.size(); listed > 0)
            throw QuorvelError::keychain(
                "The system keyring holds no Quorvel vaults, but " + metadataPath_.string() + " lists " +
                std::to_string(listed) + (listed == 1 ? " vault" : " vaults") +
                ": they may sit in a locked or closed keyring. Open it and try again; nothing was changed. "
                "If "
                "the vaults were removed from the keyring on purpose, move that file away to start empty.");
        return {};
    }
    const ScopedWipe wipe(*data);
    if (data->size() > maxSize_)
        throw QuorvelError::invalidRequest("The vaults in the system keyring take " + bytes(data->size()) +
                                           ", more than the " + bytes(maxSize_) +
                                           " that are read; the item was left as it is.");
    try {
        return AppStateJson::decodeAppState(*data);
    } catch (const JsonDecodingError& error) {
        // Said of the item, with a way back: a provider's editor may have cut or rewritten it.
        throw JsonDecodingError(std::string("The keyring item \"") + itemLabel + "\" under " + service_ +
                                " cannot be read. " + error.what() +
                                " Nothing was changed. To get the vaults back, restore an earlier version of "
                                "the item from the keyring's own history of it (in KeePassXC, the entry's "
                                "History), or remove the item to start again without its vaults.");
    }
}

void KeychainStore::saveState(const AppState& state) {
    auto attributes = KeychainItemProtection::protectedAttributes(
        *keychain_, KeychainSecretText::encode(AppStateJson::encodeAppState(state, JsonLayout::compact)),
        itemLabel, operationPrompt);
    const ScopedWipe wipe(*attributes.data);
    if (attributes.data->size() > maxSize_)
        throw StateTooLargeError("The vaults would take " + bytes(attributes.data->size()) +
                                     " in the system keyring, more than the " + bytes(maxSize_) +
                                     " they may take; nothing was saved.",
                                 attributes.data->size(), maxSize_);
    writeKeychainItem(*keychain_, baseQuery(), attributes);
}

AppState KeychainStore::loadMetadata() {
    const auto contents = readMetadataFile();
    if (!contents)
        return {};
    AppState state;
    try {
        state = AppStateJson::decodeAppState(*contents);
    } catch (const JsonDecodingError& error) {
        throw unreadableMetadata(error);
    }
    if (state.isRedacted())
        return state;
    saveMetadata(state, notesIn(*contents));
    return state.redactedForMetadata();
}

SaveNotes KeychainStore::loadSaveNotes() {
    const auto contents = storefile::read(metadataPath_, maxSize_);
    if (!contents)
        return {};
    return notesIn(*contents);
}

SaveNotes KeychainStore::notesIn(std::string_view contents) const {
    // Most files hold no note: they are not looked through for one.
    if (contents.find(SaveNoteJson::memberName) == std::string::npos)
        return {};
    // Checked whole without a tree, then only the notes' member is looked at.
    if (!nlohmann::json::accept(contents))
        throw unreadableMetadata(JsonDecodingError("The stored document is not valid JSON."));
    const auto document = jsonspans::value(contents);
    const auto members = document ? jsonspans::members(contents, *document) : std::nullopt;
    if (!members)
        throw unreadableMetadata(JsonDecodingError("The stored document must be an object."));
    for (const auto& member : *members)
        if (jsonspans::named(contents, member, SaveNoteJson::memberName))
            return SaveNoteJson::decode(
                member.value.of(contents), [&](std::string_view entry, std::string_view problem) {
                    return storefile::setNoteAside(metadataPath_, metadataPath_.string(), entry, problem);
                });
    return {};
}

JsonDecodingError KeychainStore::unreadableMetadata(const JsonDecodingError& error) const {
    // Only a copy: the way out is to move it away, and the keyring's item gives it back.
    return JsonDecodingError("The metadata file " + metadataPath_.string() +
                             " could not be read: " + error.what() +
                             " To recover, quit Quorvel, move that file out of its folder and start Quorvel "
                             "again: the vaults are read again from the system keyring at the next unlock, "
                             "and nothing stored there is lost.");
}

void KeychainStore::saveMetadata(const AppState& state) {
    saveMetadata(state, {});
}

void KeychainStore::saveMetadata(const AppState& state, const SaveNotes& notes) {
    writeMetadataFile(encodedMetadata(state, notes));
}

void KeychainStore::saveNotes(const AppState& stored, const SaveNotes& notes) {
    std::optional<std::string> current;
    try {
        current = storefile::read(metadataPath_, maxSize_);
    } catch (const std::exception&) {
        // Written anew from the state below, which reports what is wrong.
    }
    if (current && !notes.empty())
        if (auto noted = withNotes(*current, notes)) {
            writeMetadataFile(*noted);
            return;
        }
    saveMetadata(stored, notes);
}

void KeychainStore::writeMetadataFile(const std::string& encoded) {
    if (encoded.size() > maxSize_)
        throw StateTooLargeError("The metadata file " + metadataPath_.string() + " would take " +
                                     bytes(encoded.size()) + ", more than the " + bytes(maxSize_) +
                                     " it may take; it was left as it is.",
                                 encoded.size(), maxSize_);
    if (storefile::holds(metadataPath_, encoded))
        return;
    storefile::write(metadataPath_, encoded);
}

std::optional<std::string> KeychainStore::readMetadataFile() const {
    try {
        return storefile::read(metadataPath_, maxSize_);
    } catch (const FileError& error) {
        if (error.code() != std::errc::file_too_large)
            throw;
        // The file is only a copy: without it the vaults come back from the item at the next unlock, and
        // the file itself stays for whoever wants its history.
        throw FileError(error.code(),
                        "The metadata file " + metadataPath_.string() + " is larger than the " +
                            bytes(maxSize_) +
                            " that are read. To recover, quit Quorvel, move that file out of its folder and "
                            "start Quorvel again: the vaults are read again from the system keyring at the "
                            "next unlock, and nothing stored there is lost.");
    }
}

std::optional<std::filesystem::path> KeychainStore::keptTextFolder() const {
    return metadataPath_.parent_path() / "unfinished-saves";
}

std::optional<std::filesystem::path> KeychainStore::lockPath() const {
    return storefile::lockPath(metadataPath_);
}

} // namespace quorvel
