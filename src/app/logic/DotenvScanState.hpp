#pragma once

#include "core/dotenv/DotenvScanProgress.hpp"
#include "core/model/DetectedDotenvFile.hpp"

#include <string>
#include <variant>
#include <vector>

namespace quorvel {

// The cases of the folder-scan state the window shows. The cancelled case is not named after the core's
// exception of the same meaning.
namespace scanstate {
struct Scanning {
    DotenvScanProgress progress;
    bool operator==(const Scanning&) const = default;
};
struct Completed {
    std::vector<DetectedDotenvFile> files;
    bool operator==(const Completed&) const = default;
};
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
} // namespace scanstate

// Default-constructs to Scanning, as std::variant does: holders start from scanstate::Idle{} explicitly.
using DotenvScanState = std::variant<scanstate::Scanning, scanstate::Completed, scanstate::Failed,
                                     scanstate::Idle, scanstate::Cancelled>;

} // namespace quorvel
