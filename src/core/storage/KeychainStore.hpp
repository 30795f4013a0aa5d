#pragma once

#include "core/storage/Keychain.hpp"
#include "core/storage/SecretStoring.hpp"
#include "core/support/Json.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The whole state in one user-presence item of the keychain, and its redacted copy in a metadata file
// that is read without any prompt. Nothing is cached: every call reads or writes anew.
class KeychainStore final : public SecretStoring {
public:
    // The most the item and the metadata file may each hold: far above any real set of vaults, and well
    // below what one message on the session bus can carry. Larger ones are refused and left as they are.
    static constexpr std::size_t defaultMaxSize = std::size_t{64} * 1024 * 1024;

    // Without a metadata path the file lies in the data home's application folder.
    KeychainStore(std::shared_ptr<Keychain> keychain, std::string service, std::string account,
                  std::optional<std::filesystem::path> metadataPath = std::nullopt,
                  std::size_t maxSize = defaultMaxSize);

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }
    const std::filesystem::path& metadataPath() const { return metadataPath_; }

    // Unlocks the keyring holding the item, or with no item every collection, with the keyring's prompt.
    void unlockProtectedState() override;
    // The empty state when there is no item, unless the metadata file lists vaults: then the item is out of
    // reach (a closed keyring the search cannot see), and reading it as empty would lose them.
    AppState loadState() override;
    // Updates the item (or adds it); the metadata file is the caller's next step.
    void saveState(const AppState& state) override;
    // Never touches the keychain. A file that still holds values is rewritten redacted.
    AppState loadMetadata() override;
    // A file that already holds these bytes is not written again.
    void saveMetadata(const AppState& state) override;
    // The notes are a member of the metadata file of their own, which older readers pass over.
    SaveNotes loadSaveNotes() override;
    void saveMetadata(const AppState& state, const SaveNotes& notes) override;
    // Into the file as it stands when this version wrote it without notes: the redacted state is not written
    // out a second time for a note.
    void saveNotes(const AppState& stored, const SaveNotes& notes) override;
    std::string saveNotesPlace() const override { return metadataPath_.string(); }
    // "unfinished-saves" in the metadata file's folder.
    std::optional<std::filesystem::path> keptTextFolder() const override;
    // Beside the metadata file.
    std::optional<std::filesystem::path> lockPath() const override;

private:
    static std::filesystem::path defaultMetadataPath();
    // A file past the cap is refused with a sentence that says how to recover.
    std::optional<std::string> readMetadataFile() const;
    // The notes in the file's text; a note that cannot be read at all is set aside beside the file.
    SaveNotes notesIn(std::string_view contents) const;
    void writeMetadataFile(const std::string& encoded);
    // A file that is not the document names itself and says how to recover.
    JsonDecodingError unreadableMetadata(const JsonDecodingError& error) const;
    KeychainItemQuery baseQuery() const;

    std::shared_ptr<Keychain> keychain_;
    std::string service_;
    std::string account_;
    std::filesystem::path metadataPath_;
    std::size_t maxSize_;
};

} // namespace quorvel
