#pragma once

#include "core/model/Equality.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace quorvel {

// One progress report of a running scan.
struct DotenvScanProgress {
    std::size_t visitedItemCount;  // files and folders visited so far
    std::size_t skippedItemCount;  // folders not entered, listing errors, unreadable dotenv files and
                                   // names that are not UTF-8
    std::size_t detectedFileCount; // dotenv files found so far
    std::string currentPath;       // the item just handled; the scanned folder in the final report

    friend bool operator==(const DotenvScanProgress& a, const DotenvScanProgress& b) {
        return a.visitedItemCount == b.visitedItemCount && a.skippedItemCount == b.skippedItemCount &&
               a.detectedFileCount == b.detectedFileCount && equality::same(a.currentPath, b.currentPath);
    }
};

// Called on the scanning thread, in order; it must hand the report on without blocking the walk.
using DotenvScanProgressHandler = std::function<void(const DotenvScanProgress&)>;

} // namespace quorvel
