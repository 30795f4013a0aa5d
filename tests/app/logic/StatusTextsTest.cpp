/*
 * Checks the status-line texts shown after imports, scans, pastes and exports. Counts are printed
 * as bare digits with plural nouns, even for one. Multi-line values are reported by key and line
 * only. An upload counts vaults by the folder each file sits in, not by its project path.
 */
#include "app/logic/StatusTexts.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(StatusTexts, CountsArePlainDigitsWithoutSingularForms) {
    // Even a count of one reads "variables", "files" and "vaults"; there are no singular forms.
    EXPECT_EQ(statuses::importedFiles(1, 1, 1), "Imported 1 variables from 1 files into 1 vaults");
    EXPECT_EQ(statuses::importedFiles(1250, 3, 2), "Imported 1250 variables from 3 files into 2 vaults");
    EXPECT_EQ(statuses::detectedFiles(0), "No .env files found");
    EXPECT_EQ(statuses::detectedFiles(1), "Detected 1 .env files");
    EXPECT_EQ(statuses::detectedFiles(12000), "Detected 12000 .env files");
    // A single pasted variable is named by its key. With more than one, only the count is shown
    // and the key argument is ignored.
    EXPECT_EQ(statuses::savedPasted(1, "API_KEY"), "Saved API_KEY");
    EXPECT_EQ(statuses::savedPasted(3, "API_KEY"), "Saved 3 variables");
}

TEST(StatusTexts, ExportNamesSkippedKeysElseTheGivenCount) {
    // When keys were skipped, the first count is used and the skipped keys are listed in order.
    // Otherwise the third count is used, and zero falls back to a whole-file message.
    EXPECT_EQ(statuses::exported(1, {"B", "C"}, 3),
              "Copied 1 variables; skipped redacted placeholders: B, C");
    EXPECT_EQ(statuses::exported(1, {}, 2), "Copied 2 selected variables to clipboard");
    EXPECT_EQ(statuses::exported(4, {}, 0), "Copied .env export to clipboard");
}

// Key and line, never a value; found files also name their file.
TEST(StatusTexts, MultiLineValuesLeftOutByAnImport) {
    // Each entry is a key, its start line and its end line. Only the key and start line appear in
    // the text, and the sentences are joined by a space.
    const std::vector<MultiLineValue> values = {{"JWT_PRIVATE_KEY", 1, 3}, {"CERT", 9, 12}};
    EXPECT_EQ(statuses::multiLineValuesLeftOut(values),
              "Line 1: JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store. Line 9: CERT spans "
              "several lines, which Quorvel cannot store.");
    EXPECT_EQ(statuses::multiLineValuesLeftOut(std::vector<MultiLineValue>{}), "");
    const std::vector<EnvVariable> one = {{Uuid::random(), "A", "1", "project", currentDate()}};
    const std::vector<DetectedDotenvFile> files = {
        DetectedDotenvFile(".env", "/p/.env", "/p", one, {{"JWT_PRIVATE_KEY", 1, 3}}),
        DetectedDotenvFile(".env.local", "/p/.env.local", "/p", one),
    };
    // Both files sit in /p, so they make one vault. Only the file with a multi-line value adds a
    // sentence, prefixed by its path.
    EXPECT_EQ(statuses::uploadedFiles(files),
              "Imported 2 variables from 2 files into 1 vaults. /p/.env, line 1: "
              "JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store.");
    EXPECT_EQ(statuses::uploadedFiles({files[1]}), "Imported 1 variables from 1 files into 1 vaults");
    // A file below its project's folder goes into the vault of its own folder.
    const std::vector<DetectedDotenvFile> nested = {
        DetectedDotenvFile(".env", "/m/.env", "/m", one),
        DetectedDotenvFile(".env", "/m/api/.env", "/m", one),
        DetectedDotenvFile(".env.local", "/m/api/.env.local", "/m", one),
    };
    // Three files share the project path /m but sit in /m and /m/api, so they make two vaults.
    EXPECT_EQ(statuses::uploadedFiles(nested), "Imported 3 variables from 3 files into 2 vaults");
}

} // namespace
} // namespace quorvel
