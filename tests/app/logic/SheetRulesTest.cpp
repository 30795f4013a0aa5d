/*
 * Checks the pure rules behind the create, upload and export sheets: when their buttons are
 * enabled, which status text and panel each scan state gets, and how export ticks map to a vault's
 * variables. The scan states built once at file scope are shared by the upload tests. Upload
 * choice ids follow the path::uuid form, so a test can easily make ids that match no choice.
 */
#include "app/logic/CreateProjectRules.hpp"
#include "app/logic/ExportSelection.hpp"
#include "app/logic/UploadSheetRules.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Five choices from one .env file, keyed KEY0 to KEY4. Each id is the file path, "::" and a fresh
// uuid.
std::vector<UploadVariableChoice> fiveChoices() {
    std::vector<UploadVariableChoice> choices;
    for (int i = 0; i < 5; ++i)
        choices.push_back({"/w/app/.env::" + Uuid::random().toString(), ".env", "/w/app",
                           "KEY" + std::to_string(i), "project", "app"});
    return choices;
}

// A scan in progress. progressLine reads its fields as checked, skipped, found and folder, so this
// state reports 2 found in the status cases.
const DotenvScanState scanning = scanstate::Scanning{{1250, 7, 2, "/w/app/src"}};
const DotenvScanState completed = scanstate::Completed{{}};
const DotenvScanState failed = scanstate::Failed{"Quorvel will not scan system roots."};
const DotenvScanState idle = scanstate::Idle{};
const DotenvScanState cancelled = scanstate::Cancelled{};

// Padding around a real name is accepted. Each listed pair has one side that is empty or holds
// only whitespace-like characters, some of them non-ASCII, and is refused.
TEST(CreateProjectRules, BothTextsMustHoldMoreThanWhitespace) {
    EXPECT_TRUE(canCreateProject("app", "/home/ada/Documents"));
    EXPECT_TRUE(canCreateProject("  app  ", "~"));
    for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
             {"", "/home"}, {" \t\n", "/home"}, {"app", ""}, {"app", "\u2028 \u00A0"}, {"\u3000", "/x"}})
        EXPECT_FALSE(canCreateProject(name, parent)) << name << "|" << parent;
}

// A scan in progress blocks upload even with a tick. With no choices, an idle, finished or failed
// scan allows it. Once choices exist, at least one selected id must match one of them, so a tick
// left over from an older scan is not enough.
TEST(UploadSheetRules, UploadNeedsNameFolderNoScanAndATickWhenThereAreChoices) {
    const auto choices = fiveChoices();
    const std::set<std::string> one{choices[3].id};
    const std::set<std::string> foreign{"/w/old/.env::" + Uuid::random().toString()};

    EXPECT_FALSE(canUpload(" \n", "/w/app", idle, {}, {}));
    EXPECT_FALSE(canUpload("app", "\t", idle, {}, {}));
    EXPECT_FALSE(canUpload("app", "/w/app", scanning, {}, {}));
    EXPECT_TRUE(canUpload("app", "/w/app", idle, {}, {}));
    EXPECT_TRUE(canUpload("app", "/w/app", completed, {}, {}));
    EXPECT_TRUE(canUpload("app", "/w/app", failed, {}, {}));
    EXPECT_FALSE(canUpload("app", "/w/app", completed, choices, {}));
    EXPECT_FALSE(canUpload("app", "/w/app", completed, choices, foreign));
    EXPECT_TRUE(canUpload("app", "/w/app", completed, choices, one));
    EXPECT_FALSE(canUpload("app", "/w/app", scanning, choices, one));
}

TEST(UploadSheetRules, StatusTextByStateAndChoices) {
    const auto choices = fiveChoices();
    // Two of the five ids plus one foreign id: the expected "2 of 5" shows that the foreign id is
    // not counted.
    const std::set<std::string> two{choices[0].id, choices[4].id, "/w/old/.env::X"};
    struct Case {
        const DotenvScanState* state;
        bool withChoices;
        std::string expected;
    };
    // While scanning, the found count comes from the progress whether or not choices exist. A
    // failed scan reports failure even with choices. Idle and completed states show the tick count
    // only when there are choices.
    const std::vector<Case> cases = {
        {&scanning, false, "2 found"},    {&scanning, true, "2 found"},
        {&failed, true, "Scan failed"},   {&cancelled, false, "Scan cancelled"},
        {&idle, false, "Not scanned"},    {&completed, false, "No variables"},
        {&idle, true, "2 of 5 selected"}, {&completed, true, "2 of 5 selected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            scanStatusText(*c.state, c.withChoices ? choices : std::vector<UploadVariableChoice>{}, two),
            c.expected);
    // Found is the third progress field, so this state reads 1250 found even though nothing was
    // checked.
    EXPECT_EQ(scanStatusText(scanstate::Scanning{{0, 0, 1250, ""}}, {}, {}), "1250 found");
}

TEST(UploadSheetRules, ProgressLinePanelsAndTexts) {
    // Counts are printed as plain digits with no grouping, as 1234567 shows, and the parts are
    // joined by a middle dot.
    EXPECT_EQ(progressLine({1250, 7, 2, "/w"}), "1250 checked \u00B7 2 found \u00B7 7 skipped");
    EXPECT_EQ(progressLine({1234567, 0, 0, ""}), "1234567 checked \u00B7 0 found \u00B7 0 skipped");

    // With the flag set, a failed scan still shows the results; a cancelled scan without the flag
    // shows the state panel.
    EXPECT_EQ(detectedPanel(scanning, true), DetectedPanel::scanning);
    EXPECT_EQ(detectedPanel(failed, true), DetectedPanel::results);
    EXPECT_EQ(detectedPanel(cancelled, false), DetectedPanel::statePanel);

    EXPECT_EQ(statePanelTexts(idle),
              (PanelTexts{"Approve and scan a folder.",
                          "Choose a folder or press Scan to review variables before import."}));
    EXPECT_EQ(statePanelTexts(completed), (PanelTexts{"No .env or .env.local variables found.",
                                                      "Upload will still create a vault for this folder."}));
    EXPECT_EQ(statePanelTexts(failed),
              (PanelTexts{"Scan failed.", "Adjust the folder path or choose a different directory."}));
    EXPECT_EQ(statePanelTexts(cancelled), (PanelTexts{"Scan cancelled.", "Press Scan to start again."}));
}

// Builds a vault named app at /w/app with one variable per key, in the given order. Each variable
// has project scope and the same placeholder value.
EnvVault vaultWith(std::vector<std::string> keys) {
    EnvVault vault{Uuid::random(), "app", "/w/app", ".env", {}, makeUtcDate(2025, 1, 5)};
    for (const auto& key : keys)
        vault.variables.push_back({Uuid::random(), key, "fake-value", "project", makeUtcDate(2025, 1, 5)});
    return vault;
}

TEST(ExportSelection, ProjectionCarriesNamesNotValues) {
    const auto vault = vaultWith({"B", "A"});
    const auto projection = exportProjection(vault);
    EXPECT_EQ(projection.name, "app");
    EXPECT_EQ(projection.projectPath, "/w/app");
    ASSERT_EQ(projection.rows.size(), 2u);
    // Rows keep the vault's variable order (B before A) and carry id, key and scope, but no value.
    EXPECT_EQ(projection.rows[0], (ExportRow{vault.variables[0].id, "B", "project"}));
}

TEST(ExportSelection, OnlyTicksOfTheVaultCountOrEnableTheExport) {
    const auto vault = vaultWith({"A", "B", "C"});
    const auto projection = exportProjection(vault);
    const auto empty = exportProjection(vaultWith({}));
    const Uuid foreign = Uuid::random();

    // With no projection nothing can be exported, the count reads 0 of 0, and select-all gives an
    // empty set.
    EXPECT_FALSE(canExport(nullptr, {foreign}));
    EXPECT_EQ(exportCountText(nullptr, {}), "0 of 0 selected");
    EXPECT_TRUE(exportSelectAll(nullptr).empty());
    EXPECT_FALSE(canExport(&empty, {foreign}));
    EXPECT_EQ(exportCountText(&empty, {foreign}), "0 of 0 selected");

    // Ticks that match nothing: no count, no export, and never an empty key list that means "all".
    EXPECT_FALSE(canExport(&projection, {foreign}));
    EXPECT_EQ(exportCountText(&projection, {foreign}), "0 of 3 selected");
    EXPECT_TRUE(selectedExportKeys(&vault, {foreign}).empty());

    // Ticks for C and A plus a foreign id. Only the two matching ids count, and the keys come back
    // in vault order, A then C.
    const std::set<Uuid> ticked{vault.variables[2].id, vault.variables[0].id, foreign};
    EXPECT_TRUE(canExport(&projection, ticked));
    EXPECT_EQ(exportCountText(&projection, ticked), "2 of 3 selected");
    EXPECT_EQ(selectedExportKeys(&vault, ticked), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(selectedExportKeys(nullptr, ticked), std::vector<std::string>{});

    EXPECT_EQ(exportSelectAll(&projection),
              (std::set<Uuid>{vault.variables[0].id, vault.variables[1].id, vault.variables[2].id}));
    // Pruning drops ticks that name no variable of the vault and keeps the rest. With no vault,
    // nothing is left.
    EXPECT_EQ(prunedExportSelection(&vault, ticked),
              (std::set<Uuid>{vault.variables[0].id, vault.variables[2].id}));
    EXPECT_TRUE(prunedExportSelection(nullptr, ticked).empty());
}

} // namespace
} // namespace quorvel
