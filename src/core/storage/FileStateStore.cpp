#include "core/storage/FileStateStore.hpp"

#include "core/model/AppStateJson.hpp"
#include "core/storage/StoreFile.hpp"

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

} // namespace quorvel
