#include "core/model/DetectedFileVault.hpp"

#include "core/support/Text.hpp"

#include <filesystem>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// "." and ".." resolved, no trailing slash; links are not followed, as the scan does not.
fs::path standardized(const std::string& path) {
    fs::path normal = fs::path(path).lexically_normal();
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

// The last path component of a folder, ignoring trailing slashes.
std::string lastPathComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/")
        return {};
    return fs::path(path).filename().string();
}

std::string projectName(const std::string& projectPath, const std::optional<std::string>& rootName) {
    if (auto name = lastPathComponent(projectPath); !name.empty())
        return name;
    if (rootName)
        if (const auto trimmed = text::trimWhitespaceAndNewlines(*rootName); !trimmed.empty())
            return std::string(trimmed);
    return "Imported Project";
}

} // namespace

DetectedFileVault DetectedFileVault::of(const DetectedDotenvFile& file,
                                        const std::optional<std::string>& rootName) {
    const fs::path folder = standardized(file.path).parent_path();
    const fs::path project = standardized(file.projectPath);
    const std::string name = projectName(file.projectPath, rootName);
    // The project path as the scan gave it, so that the vault it names already is found again.
    if (folder.empty() || folder == project)
        return {file.projectPath, name};
    const fs::path inside = folder.lexically_relative(project);
    if (!inside.empty() && *inside.begin() != "..")
        return {folder.string(), name + "/" + inside.generic_string()};
    // Outside the project it was given: a project of its own.
    return {folder.string(), projectName(folder.string(), rootName)};
}

} // namespace quorvel
