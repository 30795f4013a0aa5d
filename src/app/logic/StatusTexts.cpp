#include "app/logic/StatusTexts.hpp"

namespace quorvel::statuses {

std::string importedFiles(std::size_t variableCount, std::size_t fileCount) {
    return "Imported " + std::to_string(variableCount) + " variables from " + std::to_string(fileCount) +
           " files";
}

std::string savedPasted(std::size_t count, const std::string& onlyKey) {
    if (count == 1)
        return "Saved " + onlyKey;
    return "Saved " + std::to_string(count) + " variables";
}

std::string detectedFiles(std::size_t fileCount) {
    if (fileCount == 0)
        return "No .env files found";
    return "Detected " + std::to_string(fileCount) + " .env files";
}

std::string exported(std::size_t exportedCount, const std::vector<std::string>& skippedKeys,
                     std::size_t givenKeyCount) {
    if (!skippedKeys.empty()) {
        std::string joined;
        for (const auto& key : skippedKeys) {
            if (!joined.empty())
                joined += ", ";
            joined += key;
        }
        return "Copied " + std::to_string(exportedCount) +
               " variables; skipped redacted placeholders: " + joined;
    }
    if (givenKeyCount > 0)
        return "Copied " + std::to_string(givenKeyCount) + " selected variables to clipboard";
    return "Copied .env export to clipboard";
}

} // namespace quorvel::statuses
