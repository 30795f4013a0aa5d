/*
 * Checks DotenvPasteReview::of, which turns pasted text into accepted assignments, per-line
 * diagnostics and a count of replaced assignments. Each review is flattened into vectors of the
 * local Accepted and Refused structs, so a whole result compares with one EXPECT_EQ and prints
 * readably when it fails. One table covers line numbering, trimming, the export prefix, quoting,
 * multi-line values, placeholders, line breaks, canonically equivalent keys and the byte-order
 * mark. The other tests cover scope defaulting, fresh ids from variables(), agreement with
 * DotenvCodec::splitPhysicalLines and the optional write check.
 */
#include "core/dotenv/DotenvPasteReview.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/dotenv/DotenvReader.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/model/SecretValueValidator.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// One accepted assignment as its line number, key and value; the defaulted == compares all three
// fields, and << prints it as "line:key=value" in gtest failure output.
struct Accepted {
    std::size_t lineNumber;
    std::string key;
    std::string value;
    friend bool operator==(const Accepted&, const Accepted&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Accepted& a) {
        return out << a.lineNumber << ":" << a.key << "=" << a.value;
    }
};

// One diagnostic; line holds the physical line as pasted, untrimmed and without a leading
// byte-order mark, as the table expects.
struct Refused {
    std::size_t lineNumber;
    std::string line;
    std::string message;
    friend bool operator==(const Refused&, const Refused&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Refused& r) {
        return out << r.lineNumber << ":" << r.line << " -> " << r.message;
    }
};

std::vector<Accepted> accepted(const DotenvPasteReview& review) {
    std::vector<Accepted> out;
    for (const auto& a : review.assignments)
        out.push_back({a.lineNumber, a.variable.key, a.variable.value});
    return out;
}

// Same flattening for diagnostics, in the order the review lists them, which in the table is line
// order.
std::vector<Refused> refused(const DotenvPasteReview& review) {
    std::vector<Refused> out;
    for (const auto& d : review.diagnostics)
        out.push_back({d.lineNumber, d.line, d.message});
    return out;
}

// Expected messages come from the constants of the code under test, so the table compares against
// exactly the text the review puts in its diagnostics.
const std::string expected(DotenvPasteReview::expectedAssignmentMessage);
const std::string padded(DotenvKeyValidator::emptyOrPaddedMessage);
const std::string characters(DotenvKeyValidator::badCharactersMessage);
// Used as a value that SecretValueValidator reports as a placeholder, both bare and inside quotes
// after other characters.
const std::string bullets = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
const std::string bom(DotenvReader::byteOrderMark);

// replaced is the expected replacedAssignmentCount: one for each accepted line that a later
// accepted line of the same key supersedes.
struct ReviewCase {
    std::string name;
    std::string text;
    std::vector<Accepted> assignments;
    std::vector<Refused> diagnostics;
    std::size_t replaced;
};

} // namespace

TEST(DotenvPasteReview, Table) {
    const std::vector<ReviewCase> cases = {
        {"empty text", "", {}, {}, 0},
        {"blank lines and comments", "\n   \n# A=1\n\t#x\n", {}, {}, 0},
        {"line numbers count blank and comment lines", "# c\n\nJUSTTEXT", {}, {{3, "JUSTTEXT", expected}}, 0},
        {"the last line of a key wins", "A=1\nA=2", {{2, "A", "2"}}, {}, 1},
        {"a repeated key keeps its first place", "A=1\nB=2\nA=3", {{3, "A", "3"}, {2, "B", "2"}}, {}, 1},
        {"leading spaces are trimmed", "  KEY=value", {{1, "KEY", "value"}}, {}, 0},
        {"the diagnostic keeps the line untrimmed", "  KEYONLY  ", {}, {{1, "  KEYONLY  ", expected}}, 0},
        {"a space before = pads the key", "KEY =value", {}, {{1, "KEY =value", padded}}, 0},
        {"an empty key", "=x", {}, {{1, "=x", padded}}, 0},
        {"a bad first character", "1KEY=x", {}, {{1, "1KEY=x", characters}}, 0},
        {"a bad character", "A-B=x", {}, {{1, "A-B=x", characters}}, 0},
        {"export is dropped and the rest trimmed",
         "export   FOO = bar ",
         {},
         {{1, "export   FOO = bar ", padded}},
         0},
        {"export prefix", "export FOO= 'bar' ", {{1, "FOO", "bar"}}, {}, 0},
        {"export alone is no assignment", "export ", {}, {{1, "export ", expected}}, 0},
        {"values are trimmed and unquoted as the reader does",
         "A= \"x \\\"y\\\"\" \nB=open\"\nC='a'",
         {{1, "A", "x \"y\""}, {2, "B", "open\""}, {3, "C", "a"}},
         {},
         0},
        // Other readers read such a value on to its closing quote: none of its lines is offered.
        {"a multi-line value is one refusal and gives nothing",
         "JWT_PRIVATE_KEY=\"-----BEGIN\r\nMIIEv=C7\r\n-----END-----\" # k\r\nA=1",
         {{4, "A", "1"}},
         {{1, "JWT_PRIVATE_KEY=\"-----BEGIN",
           "JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store."}},
         0},
        {"a single quote opens one too, and one never closed takes the rest",
         "A='x\ny'\nB=2\nC=\"open\nD=4",
         {{3, "B", "2"}},
         {{1, "A='x", "A spans several lines, which Quorvel cannot store."},
          {4, "C=\"open", "C spans several lines, which Quorvel cannot store."}},
         0},
        {"an escaped quote does not close it",
         "A='one\nit\\'s here\nB=2'\nC=3",
         {{4, "C", "3"}},
         {{1, "A='one", "A spans several lines, which Quorvel cannot store."}},
         0},
        {"a placeholder",
         "TOKEN=" + bullets,
         {},
         {{1, "TOKEN=" + bullets, SecretValueValidator::placeholderMessage("TOKEN")}},
         0},
        {"a quoted placeholder",
         "TOKEN=\"ab" + bullets + "\"",
         {},
         {{1, "TOKEN=\"ab" + bullets + "\"", SecretValueValidator::placeholderMessage("TOKEN")}},
         0},
        {"a refused line does not replace an accepted one",
         "A=1\nA=" + bullets + "\nA =2",
         {{1, "A", "1"}},
         {{2, "A=" + bullets, SecretValueValidator::placeholderMessage("A")}, {3, "A =2", padded}},
         0},
        {"CR LF counts one line",
         "A=1\r\n\r\nBAD\r\nB=2",
         {{1, "A", "1"}, {4, "B", "2"}},
         {{3, "BAD", expected}},
         0},
        {"every line break of the reader counts",
         "A=1\rX\x0B"
         "B=2\xE2\x80\xA8Y\xC2\x85"
         "C=3",
         {{1, "A", "1"}, {3, "B", "2"}, {5, "C", "3"}},
         {{2, "X", expected}, {4, "Y", expected}},
         0},
        {"the line after a final break is counted", "\n\nBAD\n", {}, {{3, "BAD", expected}}, 0},
        {"keys repeat by canonical equivalence", "\xC3\x89=1\nE\xCC\x81=2", {{2, "E\xCC\x81", "2"}}, {}, 1},
        // Only a mark at the very start is a byte-order mark; anywhere else U+FEFF is part of the key.
        {"a byte-order mark at the start is skipped",
         bom + "A=1\n" + bom + "B=2",
         {{1, "A", "1"}},
         {{2, bom + "B=2", characters}},
         0},
        {"a refused first line is quoted without the mark", bom + "BAD", {}, {{1, "BAD", expected}}, 0},
    };
    // Every case uses the scope "project"; streaming c.name labels a failure, since all cases
    // share one test.
    for (const auto& c : cases) {
        const auto review = DotenvPasteReview::of(c.text, "project");
        EXPECT_EQ(accepted(review), c.assignments) << c.name;
        EXPECT_EQ(refused(review), c.diagnostics) << c.name;
        EXPECT_EQ(review.replacedAssignmentCount, c.replaced) << c.name;
    }
}

// A scope that is empty or holds only whitespace, line breaks included, falls back to "project";
// any other scope is trimmed, so "  local \n" becomes "local".
TEST(DotenvPasteReview, Scope) {
    for (const auto& [scope, expected] :
         std::vector<std::pair<std::string, std::string>>{{"", "project"},
                                                          {"   ", "project"},
                                                          {" \n\t", "project"},
                                                          {"  local \n", "local"},
                                                          {"ci", "ci"}}) {
        const auto review = DotenvPasteReview::of("A=1\nB=2", scope);
        // ASSERT ends the test here, so the loop below cannot pass by checking an empty list.
        ASSERT_EQ(review.assignments.size(), 2u);
        for (const auto& variable : review.variables())
            EXPECT_EQ(variable.scope, expected) << "[" << scope << "]";
    }
}

// variables() yields one EnvVariable per assignment, in assignment order and equal to it;
// "B=1\nA=2\nB=3" gives B (value 3, first place) then A.
TEST(DotenvPasteReview, VariablesFollowTheAssignmentsWithFreshIds) {
    const auto review = DotenvPasteReview::of("B=1\nA=2\nB=3", "");
    const auto variables = review.variables();
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0], review.assignments[0].variable);
    EXPECT_EQ(variables[1], review.assignments[1].variable);
    // Two different keys in one review must not share an id.
    EXPECT_NE(variables[0].id, variables[1].id);
    // Each review makes new variables.
    EXPECT_NE(DotenvPasteReview::of("B=1", "").variables()[0].id,
              DotenvPasteReview::of("B=1", "").variables()[0].id);
}

// The assertion expects six physical lines, the last one empty after the final break; the
// diagnostics for "BAD" and "C =3" must quote lines[1] and lines[4] exactly.
TEST(DotenvPasteReview, LinesMatchThePhysicalSplit) {
    // The paste composer cuts the text with the same splitter to keep the lines the review did not take.
    const std::string text = "A=1\r\nBAD\n\nB=2\xE2\x80\xA9"
                             "C =3\n";
    const auto lines = DotenvCodec::splitPhysicalLines(text);
    const auto review = DotenvPasteReview::of(text, "");
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& diagnostic : review.diagnostics)
        EXPECT_EQ(lines[diagnostic.lineNumber - 1].text, diagnostic.line);
    EXPECT_EQ(review.assignments.back().lineNumber, 4u);
}

namespace {

// Returns the sentence requireWritableValue throws as a QuorvelError, or an empty string when it
// accepts the value, so the expected diagnostics use the check's own wording.
std::string writeRefusal(std::string_view key, std::string_view value) {
    try {
        DotenvCodec::requireWritableValue(key, value);
        return {};
    } catch (const QuorvelError& error) {
        return error.what();
    }
}

} // namespace

// A line whose variable the write check refuses is a diagnostic with the check's sentence, and like any
// other refused line it neither replaces nor counts against an earlier line of its key. Without a check the
// same lines are accepted.
TEST(DotenvPasteReview, ALineTheWriteCheckRefusesIsADiagnostic) {
    const std::string text = "P1=\"x y\"\n"
                             "P9=\" it's C:\\new\"\n"
                             "TRAIL=# a\\\n"
                             "A=1\n"
                             "A=\"it's \"x\" # y\"\n"
                             "B='both' \"kinds\"\n"
                             "C=${X} it's\n";
    // The check reports a refusal only by throwing; the review turns that throw into a diagnostic
    // carrying what().
    const DotenvPasteReview::WriteCheck check = [](const EnvVariable& variable) {
        DotenvCodec::requireWritableValue(variable.key, variable.value);
    };
    const auto review = DotenvPasteReview::of(text, "project", check);
    EXPECT_EQ(accepted(review),
              (std::vector<Accepted>{{1, "P1", "x y"}, {4, "A", "1"}, {7, "C", "${X} it's"}}));
    EXPECT_EQ(refused(review), (std::vector<Refused>{
                                   {2, "P9=\" it's C:\\new\"", writeRefusal("P9", " it's C:\\new")},
                                   {3, "TRAIL=# a\\", writeRefusal("TRAIL", "# a\\")},
                                   {5, "A=\"it's \"x\" # y\"", writeRefusal("A", "it's \"x\" # y")},
                                   {6, "B='both' \"kinds\"", writeRefusal("B", "'both' \"kinds\"")},
                               }));
    EXPECT_EQ(review.replacedAssignmentCount, 0u);
    for (const auto& diagnostic : review.diagnostics)
        EXPECT_NE(diagnostic.message, "") << diagnostic.line;

    const auto unchecked = DotenvPasteReview::of(text, "project");
    EXPECT_EQ(unchecked.assignments.size(), 6u);
    EXPECT_TRUE(unchecked.diagnostics.empty());
    EXPECT_EQ(unchecked.replacedAssignmentCount, 1u);
    // Lines refused before the check never reach it.
    std::size_t checked = 0;
    // Only OK=1 reaches the check: "bad" has no '=', "1A" starts with a digit and K's value is a
    // placeholder, so the counter ends at 1.
    DotenvPasteReview::of("bad\n1A=x\nK=\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\nOK=1\n", "project",
                          [&](const EnvVariable&) { ++checked; });
    EXPECT_EQ(checked, 1u);
}
