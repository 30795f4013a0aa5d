/*
 * Builds the status line's messages from counts, keys and file paths. Imports and uploads report
 * counts through importedFiles and then append one sentence per multi-line value that was left
 * out. Export reports one of three things: the skipped placeholder keys, the number of chosen
 * keys, or a whole export.
 */
#include "app/logic/StatusTexts.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/DetectedFileVault.hpp"
#include "core/support/Text.hpp"

#include <set>

namespace quorvel::statuses {

std::string importedFiles(std::size_t variableCount, std::size_t fileCount, std::size_t vaultCount) {
    return "Imported " + std::to_string(variableCount) + " variables from " + std::to_string(fileCount) +
           " files into " + std::to_string(vaultCount) + " vaults";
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

namespace {

void appendLeftOut(std::string& out, const std::vector<MultiLineValue>& values, const std::string& file) {
    for (const auto& value : values) {
        if (!out.empty())
            out += ' ';
        out += file.empty() ? "Line " : file + ", line ";
        out += std::to_string(value.lineNumber) + ": " + DotenvCodec::multiLineValueMessage(value.key);
    }
}

} // namespace

std::string multiLineValuesLeftOut(const std::vector<MultiLineValue>& values) {
    std::string out;
    // The empty file name makes each sentence start with "Line".
    appendLeftOut(out, values, {});
    return out;
}

std::string multiLineValuesLeftOut(const std::vector<DetectedDotenvFile>& files) {
    std::string out;
    for (const auto& file : files)
        appendLeftOut(out, file.multiLineValues, file.path);
    return out;
}

std::string uploadedFiles(const std::vector<DetectedDotenvFile>& files) {
    std::size_t variableCount = 0;
    // Folders as the upload finds their vaults: by canonical equivalence.
    std::set<std::string> folders;
    for (const auto& file : files) {
        variableCount += file.variables.size();
        // Counts distinct vault folders. Files in the same folder, or in folders whose paths
        // differ only in Unicode normalization, count as one vault. Only projectPath is read, so
        // no root name is passed.
        folders.insert(text::toNfc(DetectedFileVault::of(file, std::nullopt).projectPath));
    }
    std::string status = importedFiles(variableCount, files.size(), folders.size());
    // When nothing was left out, the status ends after the counts. Otherwise a period and the
    // left-out sentences follow.
    if (const std::string leftOut = multiLineValuesLeftOut(files); !leftOut.empty())
        status += ". " + leftOut;
    return status;
}

std::string exported(std::size_t exportedCount, const std::vector<std::string>& skippedKeys,
                     std::size_t givenKeyCount) {
    // Skipped keys take precedence. The message lists them comma-separated in the given order and
    // reports exportedCount, with givenKeyCount ignored.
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
