#pragma once

#include "core/model/AppState.hpp"
#include "core/service/FileAccess.hpp"
#include "core/storage/SaveNote.hpp"
#include "core/support/WipedString.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The tracked file is named by the vault, never a path: it must stay inside the project folder.
void requirePlainFileName(const std::string& name);

// The journal of saves that write tracked dotenv files. Before the first file of a save is written, a note
// says what each file will hold (by its SHA-256) and the old text is kept, fsynced, in the program's own
// folder; the note and the kept texts go once the item holds the change. A note still there when the item
// is read again is settled against the item: a file that still holds exactly what the save wrote gets its
// old text back (or goes, if the save made it); a file edited since has only the save's keys set to what
// the item holds, or, for a key the item lacks, to the old text's lines. A note of the previous release has
// no fingerprint: its files get only the save's keys set so, the backup it linked beside each file serving
// as the old text, and the backup goes while it holds nothing more. A note of a vault nobody knows undoes
// only a file its save made in a folder it made. Every path a note names is checked first, and reached
// without following links.
// Not thread-safe: the vault service calls it with its lock held.
class SaveJournal {
public:
    // One tracked file's part of a save.
    struct Change {
        EnvVault vault; // its project folder and tracked file; the variables do not matter
        std::vector<EnvVariable> upserting;
        std::set<std::string> removingKeys;
    };
    using Tell = std::function<void(std::string)>;

    // `keptFolder`: where old texts are kept; without one, a settlement goes by the keys alone. `notesPlace`
    // names where the store keeps the notes. `tell` gives a sentence to the user.
    SaveJournal(std::shared_ptr<FileAccess> files, std::optional<std::filesystem::path> keptFolder,
                std::string notesPlace, Tell tell);
    ~SaveJournal();
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // The notes as the store holds them now. A note that fails a check is kept unread, never acted upon.
    // Whatever could not be read is said once per journal.
    void take(SaveNotes read);
    const SaveNotes& notes() const { return notes_; }

    // Reads every tracked file and works out its new text; nothing is written. With `eventID`, notes the
    // files that change, and returns true: the caller writes the notes down before write().
    bool begin(const std::optional<Uuid>& eventID, const std::vector<Change>& changes);
    // Keeps each file's old text, then writes the files.
    void write();
    // The item holds the change: the note and its kept texts go from the journal (the caller writes the
    // metadata next). A later failure of the same save still undoes it.
    void saved();
    // The save failed: each file written gets its old text back while it holds what the save wrote; a file
    // changed since has only the save's keys set to what `item` holds. Folders the save made go when empty.
    void undo(const AppState& item) noexcept;
    // After undo(): the note goes, or stays while the outcome is not known (the next read of the item
    // settles it). Whether the notes changed.
    bool failed(bool outcomeKnown);
    // The save is over.
    void finished();

    // After the item was read again (`loaded`; `before`: the state held until then): settles every note,
    // the newest first. A note that cannot be settled now is kept and said once. Whether the notes changed.
    bool settle(const AppState& loaded, const AppState& before);

private:
    struct Planned;
    struct Pending;
    enum class Settled { done, waits };

    void tellOnce(const std::string& sentence);
    void keepUnread(const SaveNote& note, const std::string& problem);
    std::optional<files::Directory> keptTextFolder(bool create) const;
    void keepOldText(const Planned& planned) const;
    std::optional<WipedString> readKeptText(const SaveNote::File& file) const;
    void dropKeptText(const SaveNote::File& file) const noexcept;
    // The previous release's second name of the old text, beside the file.
    std::optional<WipedString> readBackup(const files::Directory& folder, const SaveNote::File& file) const;
    // Goes while it holds nothing but the old text; one that holds more is kept and said.
    void settleBackup(const files::Directory& folder, const SaveNote::File& file);
    // The file's text before the save: empty when it had none, nullopt when that is not at hand.
    std::optional<WipedString> oldTextOf(const files::Directory& folder, const SaveNote::File& file,
                                         bool fingerprinted) const;
    // Only the note's keys follow `vault` (and the old text where it lacks them); every other line is the
    // user's. `why` says why, in what the user is told.
    void followKeys(const files::Directory& folder, const SaveNote::File& file,
                    const std::optional<WipedString>& current, const EnvVault* vault,
                    const std::optional<WipedString>& old, const std::set<std::string>& gone,
                    std::string_view why);
    void dropNote(const Uuid& eventID, const std::vector<SaveNote::File>& files);
    void removeCreatedFolders(std::vector<std::string> folders) const noexcept;
    // `vault`: the item's; `known`: whether the item or the state before knows the vault.
    Settled settleFile(const SaveNote::File& file, bool fingerprinted, bool landed, const EnvVault* vault,
                       bool known, std::vector<std::string>& putBack, bool& broughtUpToDate);

    std::shared_ptr<FileAccess> files_;
    std::optional<std::filesystem::path> keptFolder_;
    std::string notesPlace_;
    Tell tell_;
    SaveNotes notes_;
    std::unique_ptr<Pending> pending_;
    std::set<std::string> said_;
};

} // namespace quorvel
