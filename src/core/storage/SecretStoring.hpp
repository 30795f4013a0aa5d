#pragma once

#include "core/model/AppState.hpp"
#include "core/storage/SaveNote.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

// Where the vault service keeps the state: the full state, which may sit behind device-owner
// authentication, and a redacted copy that is read without any prompt. Errors reach the caller unchanged.
class SecretStoring {
public:
    virtual ~SecretStoring() = default;

    // The empty state when nothing is stored yet.
    virtual AppState loadState() = 0;
    // Writes the full state only; the redacted copy is written by saveMetadata, so that a caller knows
    // which of the two steps failed.
    virtual void saveState(const AppState& state) = 0;

    // Opens what the full state sits behind (a locked keyring), through the system's own prompt, which
    // waits for a person; the caller takes its locks only afterwards. Stores with nothing to open do
    // nothing.
    virtual void unlockProtectedState() {}

    // Stores without a redacted copy of their own read the full state and redact it, and keep nothing.
    virtual AppState loadMetadata() { return loadState().redactedForMetadata(); }
    virtual void saveMetadata(const AppState&) {}

    // The notes of saves that change tracked files (SaveNote), kept where the next process over the store
    // finds them. A store without such a place keeps none: it reads none, and writes only the redacted copy.
    virtual SaveNotes loadSaveNotes() { return {}; }
    virtual void saveMetadata(const AppState& state, const SaveNotes&) { saveMetadata(state); }
    // The notes of a save about to begin, beside `stored`, what the store holds now: nothing of the save has
    // changed the store yet. A store may add them to what it holds rather than write `stored` anew.
    virtual void saveNotes(const AppState& stored, const SaveNotes& notes) { saveMetadata(stored, notes); }
    // Where the notes are kept, as sentences name it.
    virtual std::string saveNotesPlace() const { return "the store"; }
    // A folder of the program's own (0700, made when first needed) that holds the old text of tracked files
    // while a note lasts; never a project's folder. Nothing for a store that keeps no files.
    virtual std::optional<std::filesystem::path> keptTextFolder() const { return std::nullopt; }

    // The file whose lock every process over this store holds for each read-modify-write; nothing for a
    // store that only one process can reach.
    virtual std::optional<std::filesystem::path> lockPath() const { return std::nullopt; }
};

} // namespace quorvel
