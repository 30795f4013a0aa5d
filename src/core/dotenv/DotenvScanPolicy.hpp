#pragma once

#include "core/dotenv/DotenvScanOptions.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quorvel {

// Which folders may be scanned: never a system root, and a broad folder of the user only when the user
// approved it explicitly.
class DotenvScanPolicy {
public:
    explicit DotenvScanPolicy(const std::filesystem::path& homeDirectory);

    const std::set<std::string>& blockedSystemPaths() const { return blockedSystemPaths_; }
    const std::set<std::string>& broadUserPathsRequiringApproval() const { return broadUserPaths_; }

    // Throws QuorvelError::invalidRequest when the folder is missing, no folder, or may not be scanned with
    // this approval. A link to a folder counts as a folder, and its target must not be a system root.
    void validate(const std::filesystem::path& folder, DotenvScanApproval approval) const;

    // Absolute, with "." and ".." resolved and no trailing slash; links are not resolved.
    static std::string standardizedPath(std::string_view path);

    static constexpr std::string_view missingFolderMessage =
        "Choose an existing folder before scanning for .env files.";
    static constexpr std::string_view systemRootMessage =
        "Quorvel will not scan system roots. Choose a user-owned folder or a specific project directory.";
    static constexpr std::string_view broadFolderMessage =
        "This is a broad folder. Approve it explicitly before deep scanning for .env files.";

private:
    std::set<std::string> blockedSystemPaths_;
    std::set<std::string> broadUserPaths_;
};

} // namespace quorvel
