#pragma once

#include "core/model/DetectedDotenvFile.hpp"

#include <optional>
#include <string>

namespace quorvel {

// The vault a found dotenv file is uploaded into: the vault of the folder the file lies in, which then
// tracks that very file. A file directly in its project folder goes into the project's vault, named after
// the folder (else after `rootName`, else "Imported Project"); a file deeper down goes into the vault of its
// own folder, named after the project and the folder's path inside it ("shop/config"). The upload sheet
// shows the files under these vaults, and the import fills them.
struct DetectedFileVault {
    std::string projectPath;
    std::string name;

    static DetectedFileVault of(const DetectedDotenvFile& file, const std::optional<std::string>& rootName);
};

} // namespace quorvel
