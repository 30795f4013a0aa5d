#pragma once

#include "core/support/Json.hpp"
#include "core/support/Uuid.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// What a save is about to change in tracked dotenv files, written down before the first file is written and
// cleared with the metadata written after the item. If the process ends during the save, or the save's
// outcome is not known, the next process over the store finds the note and makes each file follow the item.
// It names keys and fingerprints only, never a value.
struct SaveNote {
    struct File {
        Uuid vaultID;
        // The project folder, "~" expanded, and the file's name in it.
        std::string folder;
        std::string name;
        std::vector<std::string> upsertingKeys;
        std::vector<std::string> removingKeys;
        // Whether the file stood there before the save, and the name of its old text, byte for byte, in the
        // journal's own folder (never beside the file) for as long as the note lasts.
        bool existed = false;
        std::optional<std::string> kept;
        // SHA-256 (lower-case hex) of the text before the save, when there was a file, and of the text the
        // save writes: a file holding neither was edited since, and its other lines are the user's.
        std::optional<std::string> oldSha256;
        std::string newSha256;
        // The folders the save made for the file, the deepest first.
        std::vector<std::string> createdFolders;
        // Only in a note of the previous release: a second name (a hard link) of the old text, beside the
        // file, "<name>.quorvel-backup-XXXXXXXX".
        std::optional<std::string> backup{};

        friend bool operator==(const File&, const File&) = default;
    };

    // An audit event of the save: the item holds it exactly when the save reached the item.
    Uuid eventID;
    std::vector<File> files;
    // A note of the previous release names the keys and a backup beside each file, but no fingerprint:
    // it is settled by the keys alone.
    bool fingerprinted = true;

    friend bool operator==(const SaveNote&, const SaveNote&) = default;
};

// The notes a store keeps. What this version cannot read (a note of a newer version, or a damaged one) is
// kept as it stands and written back unchanged, so that the version that wrote it can still settle it.
struct SaveNotes {
    std::vector<SaveNote> notes;
    // Each as compact JSON text: kept and written back as bytes, never as a tree.
    std::vector<std::string> unreadable;
    // A sentence for each notes file or note that could not be read at all and was set aside, naming where
    // it was and where it went.
    std::vector<std::string> setAside;

    bool empty() const { return notes.empty() && unreadable.empty(); }
};

namespace SaveNoteJson {

// The member of the metadata file that holds the notes. Readers that do not know it pass over it.
inline constexpr std::string_view memberName = "saveNotes";
// A note nested deeper than any this program writes, or one it cannot read that is larger than any it
// writes, is not carried from save to save: it is set aside.
inline constexpr std::size_t maxDepth = 64;
inline constexpr std::size_t maxUnreadableSize = std::size_t{4} * 1024 * 1024;

// The notes as a JSON array, through the writer of the document that holds them.
void write(JsonTextWriter& writer, const SaveNotes& notes);
std::string encode(const SaveNotes& notes, JsonLayout layout);
std::string encode(const SaveNote& note);

// Puts one note's text, exactly as it stands, where it no longer travels with the notes, and returns the
// sentence that says where; `problem` says what is wrong with it. Throws when it cannot.
using SetAside = std::function<std::string(std::string_view entry, std::string_view problem)>;
// `text` is the notes' member as it stands in its document: an array of notes (anything else is one
// unreadable note). Never fails on what it reads: what cannot be read is kept among the unreadable notes,
// or set aside.
SaveNotes decode(std::string_view text, const SetAside& setAside);

} // namespace SaveNoteJson

} // namespace quorvel
