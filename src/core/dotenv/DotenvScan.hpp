#pragma once

#include "core/dotenv/DotenvScanCancelled.hpp"
#include "core/dotenv/DotenvScanOptions.hpp"
#include "core/dotenv/DotenvScanPolicy.hpp"
#include "core/dotenv/DotenvScanProgress.hpp"
#include "core/model/DetectedDotenvFile.hpp"

#include <array>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvel::DotenvScan {

// The dotenv files a scan reads, in this order.
inline constexpr std::array<std::string_view, 2> supportedFileNames = {".env", ".env.local"};

// Folders a recursive scan never enters: dependencies, build output, version control, caches.
inline constexpr std::array<std::string_view, 11> skippedRecursiveDirectoryNames = {
    ".build",       ".git", ".next", "Build",  "DerivedData", "Library",
    "node_modules", "dist", "build", ".cache", ".local",
};

// A folder that directly holds one of these (of any kind) is a project root.
inline constexpr std::array<std::string_view, 12> projectRootMarkerNames = {
    ".git",
    "Cargo.toml",
    "Package.swift",
    "deno.json",
    "go.mod",
    "package.json",
    "pnpm-workspace.yaml",
    "pyproject.toml",
    "requirements.txt",
    "swift-package-manager.json",
    "tsconfig.json",
    "yarn.lock",
};

// Walks the folder (a leading "~" allowed) after checking it against the policy of the current user's home,
// without following links and without leaving it, and returns the dotenv files found, sorted by path in
// the file manager's order. Each file's project is the nearest folder between it and the scan folder that
// holds a project marker, else its own folder.
// Throws QuorvelError::invalidRequest for a refused folder, a folder path that is not UTF-8 or when the walk
// would pass the item limit, FileError when the folder cannot be opened, and DotenvScanCancelled at the next
// item once `stop` is triggered. Unreadable items, and files and folders whose names are not UTF-8, are
// counted as skipped, never thrown.
std::vector<DetectedDotenvFile> scanFilesRecursively(std::string_view directory,
                                                     const DotenvScanOptions& options,
                                                     const DotenvScanProgressHandler& progress = {},
                                                     std::stop_token stop = {});
// As above for a project folder, with the given depth and the project-folder item limit.
std::vector<DetectedDotenvFile> scanFilesRecursively(std::string_view directory, int maximumDepth,
                                                     const DotenvScanProgressHandler& progress = {},
                                                     std::stop_token stop = {});
// As above for a folder the user approved explicitly.
std::vector<DetectedDotenvFile> scanApprovedDirectory(std::string_view directory, int maximumDepth,
                                                      std::size_t maximumVisitedItems,
                                                      const DotenvScanProgressHandler& progress = {},
                                                      std::stop_token stop = {});

// The dotenv files directly in one folder (a leading "~" allowed), ".env" first, without policy or progress;
// each belongs to that folder. A folder path that is not UTF-8, or a file that is there but is no readable
// regular file, or not UTF-8, fails the whole call.
std::vector<DetectedDotenvFile> scanFiles(std::string_view directory);

} // namespace quorvel::DotenvScan
