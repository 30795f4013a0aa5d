#pragma once

#include "core/storage/SecretStoring.hpp"

#include <functional>
#include <mutex>
#include <optional>

namespace quorvel::testing {

// A state store in memory with a protected item and a metadata copy, that fails on demand and
// records what the service asked of it.
class MemoryStateStore : public SecretStoring {
public:
    AppState loadState() override;
    void saveState(const AppState& state) override;
    AppState loadMetadata() override;
    void saveMetadata(const AppState& state) override;
    SaveNotes loadSaveNotes() override;
    void saveMetadata(const AppState& state, const SaveNotes& notes) override;

    // Sets both levels as a store that has saved `state` would hold them.
    void seed(const AppState& state);

    std::optional<AppState> item;     // the protected state
    std::optional<AppState> metadata; // always redacted
    SaveNotes notes;                  // kept with the metadata
    int loadStateCount = 0;
    int saveStateCount = 0;
    int saveMetadataCount = 0;

    // Each returns true to make the next call of that kind throw.
    std::function<bool()> failLoadState = [] { return false; };
    std::function<bool()> failSaveState = [] { return false; };
    std::function<bool()> failSaveMetadata = [] { return false; };
    // Writes the item and then fails, as a keyring call that timed out but completed later.
    std::function<bool()> failAfterItemWrite = [] { return false; };

private:
    std::mutex mutex_;
};

} // namespace quorvel::testing
