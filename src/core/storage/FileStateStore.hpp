#pragma once

#include "core/storage/SecretStoring.hpp"

#include <filesystem>

namespace quorvel {

// The full state as one pretty-printed JSON file with sorted member names, values and secret records
// included; no separate metadata copy (the metadata read redacts the full read; the metadata write does
// nothing). Every call reads or writes the file anew.
class FileStateStore final : public SecretStoring {
public:
    explicit FileStateStore(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // The empty state when nothing stands at the path (nothing is created); a file or JSON error otherwise.
    AppState loadState() override;
    // Creates the missing folders (0700) and replaces the file atomically (0600).
    void saveState(const AppState& state) override;
    // Beside the file, for the program and the command-line side alike.
    std::optional<std::filesystem::path> lockPath() const override;
    // In a file of their own beside the state file (".notes" appended to its name), there only while
    // there are notes; the state file itself is never written here. A notes file that is not JSON is
    // renamed aside (".unreadable-" and eight letters or digits appended) and said, so that the service
    // starts.
    SaveNotes loadSaveNotes() override;
    void saveMetadata(const AppState& state, const SaveNotes& notes) override;
    std::string saveNotesPlace() const override;
    // Beside the state file, ".unfinished-saves" appended to its name.
    std::optional<std::filesystem::path> keptTextFolder() const override;
    using SecretStoring::saveMetadata;

private:
    std::filesystem::path path_;
};

} // namespace quorvel
