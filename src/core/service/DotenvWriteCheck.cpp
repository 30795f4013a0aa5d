/*
 * Runs a dotenv patch in memory only so that its refusal escapes early; the patched text is
 * discarded unused.
 */
#include "core/service/DotenvWriteCheck.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/WipedString.hpp"

#include <algorithm>
#include <optional>

namespace quorvel {

void requireWritableDotenvPatch(FileAccess& files, const std::filesystem::path& folder,
                                const std::string& name, files::Directory::Links links,
                                const std::vector<EnvVariable>& upserting) {
    // A name that is no plain file name is refused by the write itself; nothing is read outside the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return;
    // When every value is writable, nothing can be refused, so the file is never read.
    if (std::all_of(upserting.begin(), upserting.end(),
                    [](const EnvVariable& variable) { return DotenvCodec::isWritableValue(variable.value); }))
        return;
    std::optional<WipedString> text;
    // A missing folder or absent file leaves text empty, and any read error returns, leaving that
    // failure for the write to report.
    try {
        if (files::entryKind(folder) != files::EntryKind::missing)
            if (auto read = files.readTextIfExists(files.openFolder(folder, links), name))
                text.emplace(std::move(*read));
    } catch (const std::exception&) {
        return;
    }
    // Patching against the file's current text lets DotenvCodec::patch throw its refusal here; the
    // result is dropped.
    const WipedString patched(
        DotenvCodec::patch(text ? std::string_view(*text) : std::string_view(), upserting, {}));
}

} // namespace quorvel
