/*
 * Keeps the state and the notes of unfinished saves in files named after one path: the state file
 * itself, the same name with ".notes" appended, and a folder with ".unfinished-saves" appended.
 * State is read and written whole through storefile and AppStateJson. Notes are read leniently: a
 * notes file that cannot be read or parsed is renamed aside and reported as a note instead of
 * thrown, and single bad entries are handed to storefile::setNoteAside while decoding. Writing no
 * notes removes the file, so a missing file and an empty list mean the same.
 */
#include "core/storage/FileStateStore.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/storage/StoreFile.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Json.hpp"
#include "core/support/Text.hpp"
#include "core/support/Uuid.hpp"

#include <nlohmann/json.hpp>

namespace quorvel {

AppState FileStateStore::loadState() {
    const auto contents = storefile::read(path_);
    if (!contents)
        return {};
    return AppStateJson::decodeAppState(*contents);
}

void FileStateStore::saveState(const AppState& state) {
    storefile::write(path_, AppStateJson::encodeAppState(state, JsonLayout::pretty));
}

std::optional<std::filesystem::path> FileStateStore::lockPath() const {
    return storefile::lockPath(path_);
}

namespace {

// Taken by value so path_ is untouched; += extends the file name rather than adding a component,
// so "state.json" becomes "state.json.notes".
std::filesystem::path notesPath(std::filesystem::path path) {
    path += ".notes";
    return path;
}

} // namespace

SaveNotes FileStateStore::loadSaveNotes() {
    const auto path = notesPath(path_);
    const auto setAsideWhole = [&](const std::string& problem) {
        // Kept for whoever wants to look at it, but out of the way of every later start. A link is renamed
        // itself, never what it points to.
        auto aside = path;
        // Part of a random UUID, so a later unreadable file set aside usually gets a name of its
        // own.
        aside += ".unreadable-" + Uuid::random().toString().substr(0, 8);
        std::error_code renameError;
        std::filesystem::rename(path, aside, renameError);
        // Both the reading problem and the rename failure go into one FileError, as returning
        // would leave the same file in the way.
        if (renameError)
            throw FileError(renameError, "The notes file " + path.string() + " could not be read (" +
                                             problem + ") nor set aside (" + renameError.message() + ").");
        // Only the set-aside sentence is returned; no note from the broken file survives.
        SaveNotes notes;
        notes.setAside.push_back("The notes file " + path.string() +
                                 " of saves that did not finish could not be read (" + problem +
                                 "); it was set aside as " + aside.string() +
                                 ", and the dotenv files it may name were left as they are");
        return notes;
    };
    std::optional<std::string> contents;
    try {
        // Only FileError is caught here; any other exception passes through.
        contents = storefile::read(path);
    } catch (const FileError& error) {
        // A link, a FIFO, a folder: nothing a save writes there.
        return setAsideWhole(error.what());
    }
    if (!contents)
        return {};
    // Checked whole without a tree, as a note nested deep would make one too deep to use.
    if (!nlohmann::json::accept(*contents))
        return setAsideWhole(text::isValidUtf8(*contents) ? "The stored document is not valid JSON."
                                                          : "The stored document is not valid UTF-8 text.");
    // Each entry the decoder cannot use is passed, with its problem and the notes path, to
    // storefile::setNoteAside, and that call's result goes back to the decoder.
    return SaveNoteJson::decode(*contents, [&](std::string_view entry, std::string_view problem) {
        return storefile::setNoteAside(path, path.string(), entry, problem);
    });
}

std::string FileStateStore::saveNotesPlace() const {
    return notesPath(path_).string();
}

std::optional<std::filesystem::path> FileStateStore::keptTextFolder() const {
    auto folder = path_;
    folder += ".unfinished-saves";
    return folder;
}

// The state is ignored; only the notes file is written or removed.
void FileStateStore::saveMetadata(const AppState&, const SaveNotes& notes) {
    const auto path = notesPath(path_);
    if (notes.empty()) {
        std::error_code error;
        // remove() returns false both when nothing was there and when it failed; only a set error
        // throws, so an already absent notes file is fine.
        if (!std::filesystem::remove(path, error) && error)
            throw FileError(error, "Could not remove " + path.string() + " (" + error.message() + ").");
        return;
    }
    storefile::write(path, SaveNoteJson::encode(notes, JsonLayout::pretty));
}

} // namespace quorvel
