#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvel::statuses {

// The status line's texts that are built from counts and names. Counts are plain digits, never grouped,
// and there are no singular forms.
std::string importedFiles(std::size_t variableCount, std::size_t fileCount);
std::string savedPasted(std::size_t count, const std::string& onlyKey);
std::string detectedFiles(std::size_t fileCount);
// `skippedKeys` are sorted by the caller; `givenKeyCount` is the length of a non-empty key list the caller
// gave, or 0 when it asked for every variable.
std::string exported(std::size_t exportedCount, const std::vector<std::string>& skippedKeys,
                     std::size_t givenKeyCount);

} // namespace quorvel::statuses
