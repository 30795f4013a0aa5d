#pragma once

#include "core/storage/Keychain.hpp"
#include "core/storage/SecretStoring.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

// The whole state in one user-presence item of the keychain, and its redacted copy in a metadata file
// that is read without any prompt. Nothing is cached: every call reads or writes anew.
class KeychainStore final : public SecretStoring {
public:
    // Without a metadata path the file lies in the data home's application folder.
    KeychainStore(std::shared_ptr<Keychain> keychain, std::string service, std::string account,
                  std::optional<std::filesystem::path> metadataPath = std::nullopt);

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }
    const std::filesystem::path& metadataPath() const { return metadataPath_; }

    // The empty state when there is no item.
    AppState loadState() override;
    // Updates the item (or adds it); the metadata file is the caller's next step.
    void saveState(const AppState& state) override;
    // Never touches the keychain. A file that still holds values is rewritten redacted.
    AppState loadMetadata() override;
    void saveMetadata(const AppState& state) override;
    // Beside the metadata file.
    std::optional<std::filesystem::path> lockPath() const override;

private:
    static std::filesystem::path defaultMetadataPath();
    KeychainItemQuery baseQuery() const;

    std::shared_ptr<Keychain> keychain_;
    std::string service_;
    std::string account_;
    std::filesystem::path metadataPath_;
};

} // namespace quorvel
