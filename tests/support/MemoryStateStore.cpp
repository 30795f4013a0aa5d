/*
 * Implements the memory store. Each counted call counts first, then asks its failure hook, then
 * acts, all under the one mutex. Metadata is always kept redacted with its notes, and each saved
 * state is encoded to JSON so that unencodable text fails as it would in a real store.
 */
#include "support/MemoryStateStore.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/model/QuorvelError.hpp"

namespace quorvel::testing {

AppState MemoryStateStore::loadState() {
    std::lock_guard lock(mutex_);
    ++loadStateCount;
    // Failed calls are counted too, since the count rises before the hook is asked.
    if (failLoadState())
        throw QuorvelError::keychain("The item could not be read.");
    return item.value_or(AppState{});
}

void MemoryStateStore::saveState(const AppState& state) {
    std::lock_guard lock(mutex_);
    ++saveStateCount;
    if (failSaveState())
        throw QuorvelError::keychain("The item could not be written.");
    // Encoded as a real store would, so that text which cannot be written fails here too.
    (void)AppStateJson::encodeAppState(state, JsonLayout::compact);
    // The item is replaced before the late failure is raised, so a caller sees an error though the
    // state was kept.
    item = state;
    if (failAfterItemWrite())
        throw QuorvelError::keychain("The call timed out.");
}

AppState MemoryStateStore::loadMetadata() {
    std::lock_guard lock(mutex_);
    return metadata.value_or(AppState{});
}

void MemoryStateStore::saveMetadata(const AppState& state) {
    // Saving through this overload passes no notes, which clears any kept before.
    saveMetadata(state, {});
}

SaveNotes MemoryStateStore::loadSaveNotes() {
    std::lock_guard lock(mutex_);
    return notes;
}

void MemoryStateStore::saveMetadata(const AppState& state, const SaveNotes& kept) {
    std::lock_guard lock(mutex_);
    ++saveMetadataCount;
    if (failSaveMetadata())
        throw std::runtime_error("The metadata file could not be written.");
    // The full state is never kept here; only its redacted form, checked by encoding it like the
    // item.
    metadata = state.redactedForMetadata();
    (void)AppStateJson::encodeAppState(*metadata, JsonLayout::compact);
    notes = kept;
}

void MemoryStateStore::seed(const AppState& state) {
    // Seeding takes no lock, counts nothing and leaves the notes as they were.
    item = state;
    metadata = state.redactedForMetadata();
}

} // namespace quorvel::testing
