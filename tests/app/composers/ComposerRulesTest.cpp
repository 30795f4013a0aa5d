/*
 * Tests the pure rules behind the add-variable composer: how a pasted dotenv text is summarised,
 * titled and diagnosed, which lines leave the editor when its save lands, how pasted keys are
 * counted as updates against a vault, and when the add composer counts as empty. Each paste test
 * builds a DotenvPasteReview from the text with the scope "project" and hands it to the composer
 * functions. remainingAfterSave chains linesLeavingOnSave into remainingPastedText, so the text at
 * the press is compared with the editor's text when the save lands. No window or model is
 * involved.
 */
#include "app/window/composers/ComposerRules.hpp"

#include "app/window/WindowState.hpp"
#include "core/dotenv/DotenvCodec.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// What the editor keeps when the save of `pressed` lands on `current`.
std::string remainingAfterSave(std::string_view pressed, std::string_view current) {
    // The review is made from the pressed text, not the current one: the lines that may leave are
    // those the press saw, whatever is typed afterwards.
    const DotenvPasteReview review = DotenvPasteReview::of(pressed, "project");
    return composer::remainingPastedText(pressed, composer::linesLeavingOnSave(pressed, review), current);
}

// With nothing typed while it ran.
std::string remainingAfterSave(std::string_view text, const DotenvPasteReview& review) {
    // The editor's text when the save lands is the pressed text itself, so the lines that leave
    // are exactly those the review saved.
    return composer::remainingPastedText(text, composer::linesLeavingOnSave(text, review), text);
}

// Only the keys are set; values, scopes and ids stay default, which is all pastedUpdateCount needs
// to tell an update from a new key.
EnvVault vaultWithKeys(std::initializer_list<const char*> keys) {
    EnvVault vault;
    for (const char* key : keys) {
        EnvVariable variable;
        variable.key = key;
        vault.variables.push_back(variable);
    }
    return vault;
}

// Pasted texts as the review sees them: the summary, the Save title, the rows under it and what stays in
// the editor after a successful save.
TEST(PasteComposerRules, SummariesTitlesDiagnosticsAndRemainingText) {
    // The vault holds API_KEY, so in "an update" the pasted API_KEY counts as the one that will
    // update.
    const EnvVault vault = vaultWithKeys({"API_KEY"});
    struct Case {
        const char* name;
        std::string text;
        std::string summary;
        std::string title;
        bool canSave;
        std::vector<std::string> rows;
        std::string remaining;
    };
    const std::string bad = "Line 2: " + std::string(DotenvPasteReview::expectedAssignmentMessage);
    const std::vector<Case> cases{
        {"empty", "", "0 variables ready \u00B7 0 will update \u00B7 0 invalid", "Save", false, {}, ""},
        {"blank",
         "  \n \n",
         "0 variables ready \u00B7 0 will update \u00B7 0 invalid",
         "Save",
         false,
         {},
         ""},
        {"one line", "A=1", "1 variable ready \u00B7 0 will update \u00B7 0 invalid", "Save 1", true, {}, ""},
        {"an update",
         "API_KEY=2\nB=3",
         "2 variables ready \u00B7 1 will update \u00B7 0 invalid",
         "Save 2",
         true,
         {},
         ""},
        {"replaced and invalid",
         "K=1\nbad\nK=2",
         "1 variable ready \u00B7 0 will update \u00B7 1 invalid \u00B7 1 replaced",
         "Save 1 Valid",
         true,
         {bad},
         "K=1\nbad"},
        {"comments and blanks",
         "# c\n\nA=1\n\nB=2\n",
         "2 variables ready \u00B7 0 will update \u00B7 0 invalid",
         "Save 2",
         true,
         {},
         ""},
        {"CRLF endings",
         "A=1\r\nbad\r\nB=2\r\n",
         "2 variables ready \u00B7 0 will update \u00B7 1 invalid",
         "Save 2 Valid",
         true,
         {bad},
         "bad\n"},
        {"only invalid",
         "x\ny",
         "0 variables ready \u00B7 0 will update \u00B7 2 invalid",
         "Save",
         false,
         {"Line 1: Expected KEY=value.", "Line 2: Expected KEY=value."},
         "x\ny"},
        {"Unicode line breaks",
         "A=1\u2028bad\u2029B=2\u0085\x0b\x0c",
         "2 variables ready \u00B7 0 will update \u00B7 1 invalid",
         "Save 2 Valid",
         true,
         {bad},
         "bad\n\n\n"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "A=1\nB=2",
         "",
         "",
         true,
         {},
         ""},
        // Nothing of a multi-line value is saved, and every one of its lines stays in the editor.
        {"a multi-line value",
         "JWT_PRIVATE_KEY=\"-----BEGIN\nMIIEv=C7\n-----END\"\nexport LOG_LEVEL=debug",
         "1 variable ready \u00B7 0 will update \u00B7 1 invalid",
         "Save 1 Valid",
         true,
         {"Line 1: JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store."},
         "JWT_PRIVATE_KEY=\"-----BEGIN\nMIIEv=C7\n-----END\""},
        {"binary bytes", std::string("A=1\n\x01\x02\0\x7f\nB=2", 12), "", "", true, {}, ""},
        {"invalid UTF-8", "A=1\n\xff\xfe=\xc0\nB=2", "", "", true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DotenvPasteReview review = DotenvPasteReview::of(c.text, "project");
        const std::string summary =
            composer::pasteSummary(review, composer::pastedUpdateCount(review, &vault));
        // An empty summary marks the byte-order mark, binary and invalid UTF-8 texts: for them
        // only canSavePaste and the loops below are checked, not the exact counts.
        if (!c.summary.empty()) {
            EXPECT_EQ(summary, c.summary);
            EXPECT_EQ(composer::pasteSaveTitle(review), c.title);
            EXPECT_EQ(composer::diagnosticRows(review), c.rows);
            EXPECT_EQ(remainingAfterSave(c.text, review), c.remaining);
        }
        // With the third argument false the answer follows c.canSave, false for empty, blank and
        // only-invalid texts; with it true every case is refused.
        EXPECT_EQ(composer::canSavePaste(review, c.text, false), c.canSave);
        EXPECT_FALSE(composer::canSavePaste(review, c.text, true));
        // Every line is either saved, kept or blank: nothing pasted is lost.
        for (const DotenvPasteDiagnostic& diagnostic : review.diagnostics)
            EXPECT_NE(remainingAfterSave(c.text, review).find(diagnostic.line), std::string::npos);
        // No row quotes the pasted line itself, which may hold a value.
        for (const std::string& row : composer::diagnosticRows(review))
            EXPECT_TRUE(row.starts_with("Line ") || row.ends_with(" more invalid lines")) << row;
    }
}

TEST(PasteComposerRules, MoreThanThreeDiagnosticsAreCounted) {
    // Four invalid lines give three quoted rows and "1 more invalid lines"; five give "2 more
    // invalid lines".
    for (const auto& [lines, more] :
         std::vector<std::pair<int, std::string>>{{4, "1 more invalid lines"}, {5, "2 more invalid lines"}}) {
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "bad\n";
        const auto rows = composer::diagnosticRows(DotenvPasteReview::of(text, "project"));
        // Three line rows plus one count row, whatever the number beyond three.
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[2], "Line 3: Expected KEY=value.");
        EXPECT_EQ(rows[3], more);
    }
}

TEST(PasteComposerRules, UpdatesCountOnlyExactKeysOfTheVault) {
    // Matching is exact: api_key is not API_KEY and OTHER is not OTHER_KEY, so only API_KEY
    // counts; with no vault nothing counts.
    const DotenvPasteReview review = DotenvPasteReview::of("API_KEY=1\napi_key=2\nOTHER=3", "project");
    const EnvVault vault = vaultWithKeys({"API_KEY", "OTHER_KEY"});
    EXPECT_EQ(composer::pastedUpdateCount(review, &vault), 1u);
    EXPECT_EQ(composer::pastedUpdateCount(review, nullptr), 0u);
}

TEST(PasteComposerRules, TenThousandLinesKeepTheirInvalidOnes) {
    std::string text;
    // Indices 0, 100, ..., 9900 are invalid: 100 invalid lines and 9900 valid ones, as the summary
    // expects.
    for (int i = 0; i < 10000; ++i)
        text += i % 100 == 0 ? "not a line\n" : "KEY_" + std::to_string(i) + "=value\n";
    const DotenvPasteReview review = DotenvPasteReview::of(text, "project");
    EXPECT_EQ(composer::pasteSummary(review, 0),
              "9900 variables ready \u00B7 0 will update \u00B7 100 invalid");
    const std::string remaining = remainingAfterSave(text, review);
    EXPECT_EQ(std::count(remaining.begin(), remaining.end(), '\n'),
              100); // 100 invalid lines and the final empty one
}

// Only the saved lines leave when a save lands; every line typed or changed while it ran stays.
TEST(PasteComposerRules, TextTypedDuringASaveStays) {
    // Four valid lines around two invalid ones, bad and bad2; with nothing typed only those two
    // stay.
    const std::string pressed = "A=1\nbad\nB=2\nC=3\nbad2\nD=4";
    struct Case {
        const char* name;
        std::string current;
        std::string remaining;
    };
    // A line stays when it no longer matches the pressed line at its place: in "saved lines
    // changed at both ends" A=10 and D=40 differ from A=1 and D=4, so they stay beside the invalid
    // lines, and text sharing no line with the press stays whole, CRLF endings included.
    const std::vector<Case> cases{
        {"nothing typed", pressed, "bad\nbad2"},
        {"a line added at the end", pressed + "\nE=5", "bad\nbad2\nE=5"},
        {"a line added at the start", "Z=0\n" + pressed, "Z=0\nbad\nbad2"},
        {"added at both ends", "Z=0\n" + pressed + "\nE=5", "Z=0\nbad\nbad2\nE=5"},
        {"saved lines changed at both ends", "A=10\nbad\nB=2\nC=3\nbad2\nD=40", "A=10\nbad\nbad2\nD=40"},
        {"the invalid line mended", "A=1\nGOOD=1\nB=2\nC=3\nbad2\nD=4", "GOOD=1\nbad2"},
        {"a saved line deleted", "A=1\nbad\nC=3\nbad2\nD=4", "bad\nbad2"},
        {"typed on after the last line", pressed + "9", "bad\nbad2\nD=49"},
        {"emptied", "", ""},
        {"replaced by other text", "X=1\r\nY=2", "X=1\r\nY=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remainingAfterSave(pressed, c.current), c.remaining);
    }
    // Without an invalid line every line of the press leaves, blank and comment lines too; typed ones stay.
    EXPECT_EQ(remainingAfterSave("A=1\n\n# note\nB=2", "A=1\n\n# note\nB=2\nC=3"), "C=3");
}

TEST(PasteComposerRules, TenThousandLinesTypedIntoDuringTheirSaveLoseNothing) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10000; ++i)
        lines.push_back(i % 100 == 0 ? "not a line " + std::to_string(i) : "KEY_" + std::to_string(i) + "=v");
    const auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (std::size_t i = 0; i < parts.size(); ++i)
            text += (i == 0 ? "" : "\n") + parts[i];
        return text;
    };
    const std::string pressed = join(lines);
    std::vector<std::string> expected;
    for (const std::string& line : lines)
        if (line.starts_with("not a line"))
            expected.push_back(line);

    // Two lines typed far apart: one in the middle, one at the end.
    std::vector<std::string> typed = lines;
    // Index 5001 lies just after the invalid line at 5000, the 51st invalid line, so in the kept
    // list the typed line goes at index 51, right after it.
    typed.insert(typed.begin() + 5001, "TYPED_MIDDLE=1");
    typed.push_back("TYPED_END=1");
    std::vector<std::string> kept = expected;
    kept.insert(kept.begin() + 51, "TYPED_MIDDLE=1");
    kept.push_back("TYPED_END=1");
    EXPECT_EQ(remainingAfterSave(pressed, join(typed)), join(kept));

    // More changes than are matched: the lines between the first and the last change all stay; only the
    // saved lines after the last change (KEY_9998 and KEY_9999), unchanged, leave.
    std::vector<std::string> rewritten = lines;
    // Odd indices 1 to 9997 get a "0", 4999 changes; index 0 and indices 9998 and 9999 stay as
    // pressed.
    for (std::size_t i = 1; i + 1 < rewritten.size(); i += 2)
        rewritten[i] += "0";
    const std::string remaining = remainingAfterSave(pressed, join(rewritten));
    // Dropping the last two entries gives every line up to index 9997: the unchanged valid even
    // lines stay because they sit between changes.
    rewritten.resize(rewritten.size() - 2);
    EXPECT_EQ(remaining, join(rewritten));
}

TEST(AddComposerRules, EmptinessAndClear) {
    // A default state has nothing typed, so it is empty.
    ComposerState state;
    EXPECT_TRUE(composer::isAddComposerEmpty(state));
    struct Case {
        std::string ComposerState::*field;
        std::string text;
        bool empty;
    };
    // A whitespace-only key or pasted text counts as empty, a one-space value does not; a scope
    // counts as empty when blank or, once trimmed, "project".
    for (const Case& c : std::vector<Case>{{&ComposerState::newKey, " \n", true},
                                           {&ComposerState::newValue, " ", false},
                                           {&ComposerState::pastedDotenvText, "\n\t", true},
                                           {&ComposerState::newScope, " project ", true},
                                           {&ComposerState::newScope, "", true},
                                           {&ComposerState::newScope, "local", false}}) {
        ComposerState typed;
        // The pointer to member sets one field of a fresh state per case, leaving the rest
        // default.
        typed.*c.field = c.text;
        EXPECT_EQ(composer::isAddComposerEmpty(typed), c.empty) << c.text;
    }
    state.newKey = "K";
    state.newValue = "v";
    state.newScope = "local";
    state.pastedDotenvText = "A=1";
    state.addVariableMode = AddVariableMode::paste;
    // Clearing empties the typed fields and puts the scope back to "project" but keeps the chosen
    // mode, paste here.
    composer::clearAddComposer(state);
    EXPECT_TRUE(composer::isAddComposerEmpty(state));
    EXPECT_EQ(state.newScope, "project");
    EXPECT_EQ(state.addVariableMode, AddVariableMode::paste);
    // Spaces and newlines around a scope are trimmed.
    EXPECT_EQ(composer::normalizedScope("  dev \n"), "dev");
}

} // namespace
} // namespace quorvel
