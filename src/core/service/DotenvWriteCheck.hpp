#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/service/FileAccess.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel {

// Throws the refusal (DotenvCodec::requireWritableValue) that patching the dotenv file `name` in `folder`
// with `upserting` would throw, writing nothing, so that a change is refused before anyone is asked for a
// password. The file is read only when a value has no form every reader keeps: a line that already reads as
// it stays, and is no refusal. A file or folder that cannot be read now is left for the write itself to
// report.
void requireWritableDotenvPatch(FileAccess& files, const std::filesystem::path& folder,
                                const std::string& name, files::Directory::Links links,
                                const std::vector<EnvVariable>& upserting);

} // namespace quorvel
