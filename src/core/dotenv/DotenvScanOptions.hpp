#pragma once

#include <cstddef>

namespace quorvel {

// How far the user vouched for a folder that is about to be scanned.
enum class DotenvScanApproval {
    projectFolder,         // picked by a caller; broad folders are refused
    userApprovedDirectory, // approved explicitly by the user; broad folders are allowed
};

// The limits of one recursive scan.
struct DotenvScanOptions {
    DotenvScanApproval approval;
    int maximumDepth;                // a folder is entered only while its depth is below this
    std::size_t maximumVisitedItems; // the most files and folders one walk may visit

    static constexpr int projectFolderDefaultDepth = 6;
    static constexpr std::size_t projectFolderMaximumVisitedItems = 50000;
    static constexpr int approvedDirectoryDefaultDepth = 8;
    static constexpr std::size_t approvedDirectoryMaximumVisitedItems = 250000;

    friend bool operator==(const DotenvScanOptions&, const DotenvScanOptions&) = default;
};

} // namespace quorvel
