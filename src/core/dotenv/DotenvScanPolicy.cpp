/*
 * Decides whether a folder may be scanned. The constructor fills two sets: the fixed system roots,
 * and the standardized home folder with its common subfolders. validate standardizes the requested
 * folder, requires it to be an existing directory, refuses a system root reached either by its own
 * path or after resolving links, and refuses a broad user folder only under projectFolder
 * approval. Every comparison goes through text::canonicallyEqual, so each check walks its whole
 * set.
 */
#include "core/dotenv/DotenvScanPolicy.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/support/Text.hpp"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace quorvel {

namespace {

// The folder names of the original platform and their counterparts here.
constexpr std::string_view systemRoots[] = {
    "/",    "/Applications", "/Library", "/Network", "/System", "/Users", "/Volumes", "/bin", "/boot",
    "/dev", "/etc",          "/home",    "/lib",     "/lib64",  "/media", "/mnt",     "/opt", "/proc",
    "/run", "/sbin",         "/srv",     "/sys",     "/tmp",    "/usr",   "/var",
};
// Names under the home folder that, like the home folder itself, need explicit approval before a
// scan.
constexpr std::string_view broadHomeFolders[] = {
    "Desktop", "Documents", "Downloads", "Applications", "Movies",
    "Music",   "Pictures",  "Public",    "Videos",       "Templates",
};

// The path with every link resolved, or nothing when it cannot be resolved.
std::string resolvedPath(const std::string& path) {
    // realpath with a null buffer allocates its result, released here by std::free; a failure
    // gives an empty string.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// A linear scan rather than a set lookup, because the match is canonical text equality, not the
// set's ordering.
bool containsPath(const std::set<std::string>& paths, std::string_view path) {
    for (const auto& candidate : paths)
        if (text::canonicallyEqual(candidate, path))
            return true;
    return false;
}

} // namespace

DotenvScanPolicy::DotenvScanPolicy(const std::filesystem::path& homeDirectory) {
    for (const auto root : systemRoots)
        blockedSystemPaths_.emplace(root);
    // Standardized with the same function validate uses, so both sides compare in one form.
    const std::string home = standardizedPath(homeDirectory.string());
    broadUserPaths_.insert(home);
    for (const auto folder : broadHomeFolders)
        broadUserPaths_.insert(standardizedPath(home + "/" + std::string(folder)));
}

std::string DotenvScanPolicy::standardizedPath(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) {
        std::error_code ignored;
        // A working directory that cannot be read gives an empty path, leaving the path relative.
        p = std::filesystem::current_path(ignored) / p;
    }
    // lexically_normal collapses "." and ".." without touching the disk, so "/a/link/../b" becomes
    // "/a/b" wherever the link points.
    std::string out = p.lexically_normal().string();
    // lexically_normal keeps a trailing slash, turning "/a/b/." into "/a/b/", so it is trimmed
    // here while a lone "/" is kept.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

void DotenvScanPolicy::validate(const std::filesystem::path& folder, DotenvScanApproval approval) const {
    const std::string path = standardizedPath(folder.string());
    struct stat info {};
    // stat follows links, so a link to a folder passes; a missing path and a file both get the
    // missing-folder message.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw QuorvelError::invalidRequest(std::string(missingFolderMessage));
    // A link must not smuggle a system root past the check.
    if (containsPath(blockedSystemPaths_, path) || containsPath(blockedSystemPaths_, resolvedPath(path)))
        throw QuorvelError::invalidRequest(std::string(systemRootMessage));
    // Broad folders are compared by the standardized path only, never the resolved one.
    if (approval == DotenvScanApproval::projectFolder && containsPath(broadUserPaths_, path))
        throw QuorvelError::invalidRequest(std::string(broadFolderMessage));
}

} // namespace quorvel
