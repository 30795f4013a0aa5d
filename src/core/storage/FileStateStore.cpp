#include "core/storage/FileStateStore.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/storage/StoreFile.hpp"
#include "core/support/FileSystem.hpp"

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

std::filesystem::path notesPath(std::filesystem::path path) {
    path += ".notes";
    return path;
}

} // namespace

SaveNotes FileStateStore::loadSaveNotes() {
    const auto contents = storefile::read(notesPath(path_));
    if (!contents)
        return {};
    return SaveNoteJson::decode(parseJsonDocument(*contents));
}

void FileStateStore::saveMetadata(const AppState&, const SaveNotes& notes) {
    const auto path = notesPath(path_);
    if (notes.empty()) {
        std::error_code error;
        if (!std::filesystem::remove(path, error) && error)
            throw FileError(error, "Could not remove " + path.string() + " (" + error.message() + ").");
        return;
    }
    storefile::write(path, writeJsonDocument(SaveNoteJson::encode(notes), JsonLayout::pretty));
}

} // namespace quorvel
