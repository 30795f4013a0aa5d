#pragma once

#include "core/model/DetectedDotenvFile.hpp"
#include "core/model/MultiLineValue.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace quorvel::statuses {

// The status line's texts that are built from counts and names. Counts are plain digits, never grouped,
// and there are no singular forms.
std::string importedFiles(std::size_t variableCount, std::size_t fileCount, std::size_t vaultCount);
std::string savedPasted(std::size_t count, const std::string& onlyKey);
std::string detectedFiles(std::size_t fileCount);
// One sentence per multi-line value that an import left out, with its line and key, never its value; empty
// when there is none. Values of found files also name their file.
std::string multiLineValuesLeftOut(const std::vector<MultiLineValue>& values);
std::string multiLineValuesLeftOut(const std::vector<DetectedDotenvFile>& files);
// The upload's status: importedFiles, counting the vaults of the files' folders, then what was left out.
std::string uploadedFiles(const std::vector<DetectedDotenvFile>& files);
// `skippedKeys` are sorted by the caller; `givenKeyCount` is the length of a non-empty key list the caller
// gave, or 0 when it asked for every variable.
std::string exported(std::size_t exportedCount, const std::vector<std::string>& skippedKeys,
                     std::size_t givenKeyCount);

} // namespace quorvel::statuses
