/*
 * Checks three parts of DotenvCodec and DotenvReader: splitting text into physical lines, patching
 * text with variables to upsert and keys to remove, and finding quoted values that span lines.
 * patch rewrites a changed key on its first line and drops its later lines, leaves the text as it
 * is when the key already holds the value, appends new keys with LF endings and drops removed
 * lines, while keeping a byte-order mark and each line's own ending. The helpers build
 * EnvVariables with fresh ids in the "project" scope and capture the error a refused patch throws.
 * Several tests read the patched text back with parse or parseSingleLineValues to confirm its
 * meaning, not just its bytes.
 */
#include "core/dotenv/DotenvCodec.hpp"
#include "core/dotenv/DotenvReader.hpp"
#include "core/model/QuorvelError.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string bom = "\xEF\xBB\xBF";
const std::string lineSeparator = "\xE2\x80\xA8";
const std::string nextLine = "\xC2\x85";

// Each pair becomes an EnvVariable with a fresh Uuid, the "project" scope and currentDate(); pair
// order is kept because patch takes a key's last value and appends new keys in first-seen order.
std::vector<EnvVariable> variables(const Pairs& pairs) {
    std::vector<EnvVariable> out;
    for (const auto& [key, value] : pairs)
        out.push_back({Uuid::random(), key, value, "project", currentDate()});
    return out;
}

// removing is a set, so naming a key twice counts once.
struct PatchCase {
    std::string name;
    std::string text;
    Pairs upserting;
    std::set<std::string> removing;
    std::string expected;
};

// Returns an empty string when patch succeeds; on a throw it also checks the kind is
// invalidRequest, using EXPECT so the message is still returned.
std::string patchError(const std::string& text, const Pairs& upserting) {
    try {
        DotenvCodec::patch(text, variables(upserting), {});
        return "";
    } catch (const QuorvelError& error) {
        EXPECT_EQ(error.kind(), QuorvelError::Kind::invalidRequest);
        return error.what();
    }
}

} // namespace

// Each PhysicalLine keeps its text and the exact ending that closed it; the last line has an empty
// ending, so a text ending in a break yields a trailing empty line and "" yields one empty line.
TEST(DotenvPhysicalLines, KeepEveryEndingAndEveryEmptyLine) {
    using Line = DotenvCodec::PhysicalLine;
    const std::vector<std::pair<std::string, std::vector<Line>>> cases = {
        {"", {{"", ""}}},
        {"A", {{"A", ""}}},
        {"A\n", {{"A", "\n"}, {"", ""}}},
        {"A\r\n\r\nB", {{"A", "\r\n"}, {"", "\r\n"}, {"B", ""}}},
        {"A\rB\n\rC", {{"A", "\r"}, {"B", "\n"}, {"", "\r"}, {"C", ""}}},
        {"A\x0B"
         "B\x0C"
         "C",
         {{"A", "\x0B"}, {"B", "\x0C"}, {"C", ""}}},
        {"A" + nextLine + "B" + lineSeparator + "C\xE2\x80\xA9",
         {{"A", nextLine}, {"B", lineSeparator}, {"C", "\xE2\x80\xA9"}, {"", ""}}},
        // Look-alikes and broken sequences are no breaks.
        {"A\xE2\x80\xA7"
         "B\xC2\x84"
         "C\xE2\xC2\x85"
         "D",
         {{"A\xE2\x80\xA7"
           "B\xC2\x84"
           "C\xE2",
           nextLine},
          {"D", ""}}},
    };
    // Each case checks both the exact split and that joining text and ending restores the input
    // byte for byte.
    for (const auto& [text, expected] : cases) {
        const auto lines = DotenvCodec::splitPhysicalLines(text);
        EXPECT_EQ(lines, expected) << text;
        std::string joined;
        for (const auto& line : lines)
            joined.append(line.text).append(line.ending);
        // Lossless joining is what lets patch rebuild the untouched lines exactly.
        EXPECT_EQ(joined, text);
    }
}

// Appended lines always end in LF, even in CRLF text; after a text that ends with a break an empty
// line comes first ("A=1\n" gives "A=1\n\nB=2\n"), after an unended line only a LF. An upsert wins
// over removal of the same key.
TEST(DotenvPatch, Table) {
    const std::vector<PatchCase> cases = {
        {"nothing to do keeps the text", "A=1\r\n\n# c\nB=2", {}, {}, "A=1\r\n\n# c\nB=2"},
        {"nothing to do keeps a byte-order mark", bom + "A=1\n", {}, {}, bom + "A=1\n"},
        {"replaces in place", "# comment\nA=old\nB=2\n", {{"A", "new"}}, {}, "# comment\nA=new\nB=2\n"},
        {"keeps CR LF and appends with LF",
         "# c\r\nA=old\r\nB=2\r\n",
         {{"A", "new"}, {"C", "3"}},
         {},
         "# c\r\nA=new\r\nB=2\r\n\nC=3\n"},
        {"keeps CR alone", "A=1\rB=2\r", {{"B", "x"}}, {}, "A=1\rB=x\r"},
        {"keeps a missing final break", "A=1\nB=2", {{"B", "x"}}, {}, "A=1\nB=x"},
        {"later lines of a key go", "A=1\nA=2\n", {{"A", "3"}}, {}, "A=3\n"},
        {"removes", "A=1\nB=2\nC=3\n", {}, {"B"}, "A=1\nC=3\n"},
        {"removing everything leaves nothing", "A=1\r\nB=2\r\n", {}, {"A", "B"}, ""},
        {"removing an absent key changes nothing", "A=1\n", {}, {"Z"}, "A=1\n"},
        {"removing the unended last line", "A=1\nB=2", {}, {"B"}, "A=1\n"},
        {"appends after an unended line", "A=1", {{"B", "2"}}, {}, "A=1\nB=2\n"},
        {"appends after an empty line", "A=1\n", {{"B", "2"}}, {}, "A=1\n\nB=2\n"},
        {"appends to the empty text", "", {{"B", "2"}}, {}, "B=2\n"},
        {"indentation and a trailing comment go, the export prefix stays",
         "  export A=old # note\r\n",
         {{"A", "new"}},
         {},
         "export A=new\r\n"},
        {"export followed by a tab is no prefix",
         "export\tA=old\n",
         {{"A", "new"}},
         {},
         "export\tA=old\n\nA=new\n"},
        {"appends in first-seen order with the last value",
         "X=0\n",
         {{"B", "1"}, {"A", "2"}, {"B", "3"}},
         {},
         "X=0\n\nB=3\nA=2\n"},
        {"upsert wins over removal in place", "A=1\nB=2\n", {{"A", "9"}}, {"A", "B"}, "A=9\n"},
        {"upsert wins over removal when appended", "B=2\n", {{"A", "9"}}, {"A"}, "B=2\n\nA=9\n"},
        {"quotes the written value", "A=1\n", {{"A", "x \"y\""}}, {}, "A='x \"y\"'\n"},
        {"comments and keyless lines stay", "#A=1\n=2\nA\n", {{"A", "3"}}, {}, "#A=1\n=2\nA\n\nA=3\n"},
        {"keys are case-sensitive", "a=1\n", {{"A", "2"}}, {}, "a=1\n\nA=2\n"},
        {"keys match by canonical equivalence", "E\xCC\x81=1\n", {{"\xC3\x89", "2"}}, {}, "\xC3\x89=2\n"},
        {"removal matches by canonical equivalence", "E\xCC\x81=1\nB=2\n", {}, {"\xC3\x89"}, "B=2\n"},
        // Lines end where the reader ends them, so a neighbour on the same line of an editor survives.
        {"U+2028 ends a line",
         "A=1" + lineSeparator + "B=2\n",
         {{"A", "new"}},
         {},
         "A=new" + lineSeparator + "B=2\n"},
        {"the second assignment after U+2028 is its own",
         "A=1" + lineSeparator + "B=2\n",
         {{"B", "new"}},
         {},
         "A=1" + lineSeparator + "B=new\n"},
        {"removing before NEL keeps the next assignment", "A=1" + nextLine + "B=2\n", {}, {"A"}, "B=2\n"},
        {"VT and FF end lines",
         "A=1\x0B"
         "B=2\x0C"
         "C=3",
         {{"B", "x"}},
         {},
         "A=1\x0B"
         "B=x\x0C"
         "C=3"},
        {"a byte-order mark stays before a replaced first line",
         bom + "A=1\nB=2\n",
         {{"A", "new"}},
         {},
         bom + "A=new\nB=2\n"},
        {"a byte-order mark stays when appending", bom, {{"A", "1"}}, {}, bom + "A=1\n"},
        {"a byte-order mark stays when everything goes", bom + "A=1\n", {}, {"A"}, bom},
        // A U+FEFF that starts a later line is text of that line; brought to the top it would read as a
        // byte-order mark, so a mark goes in front of it.
        {"a U+FEFF that reaches the start stays text",
         "A=1\n" + bom + "B=2\n",
         {},
         {"A"},
         bom + bom + "B=2\n"},
        {"a U+FEFF after a byte-order mark stays text",
         bom + "A=1\n" + bom + "B=2\n",
         {},
         {"A"},
         bom + bom + "B=2\n"},
        {"a U+FEFF line is no line of the key after it",
         "A=1\n" + bom + "B=2\n",
         {{"B", "3"}},
         {"A"},
         bom + bom + "B=2\n\nB=3\n"},
    };
    // Each case compares the whole output text, so any change to spacing, endings or order fails.
    for (const auto& c : cases)
        EXPECT_EQ(DotenvCodec::patch(c.text, variables(c.upserting), c.removing), c.expected) << c.name;
}

// What a key holds is the value of its last line (an import reads every line and the last one wins). Writing
// that value again leaves every line of the key, so references to its earlier value keep what they read.
TEST(DotenvPatch, ARepeatedKeyWrittenAsTheValueItHasKeepsEveryLine) {
    const std::string issue = "MULTI1=foo\nMULTI2=${MULTI1}\nMULTI1=bar\n";
    // Even i ends with LF and odd i with CRLF, so an unchanged result must keep both kinds; the
    // last line gives K the value 99.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += "K=" + std::to_string(i) + (i % 2 == 0 ? "\n" : "\r\n");
    const std::vector<PatchCase> cases = {
        {"the last value", issue, {{"MULTI1", "bar"}}, {}, issue},
        {"the last of several upserted values", issue, {{"MULTI1", "x"}, {"MULTI1", "bar"}}, {}, issue},
        {"with the other keys written as they are",
         issue,
         {{"MULTI1", "foo"}, {"MULTI2", "${MULTI1}"}, {"MULTI1", "bar"}},
         {},
         issue},
        {"every way of writing each line stays",
         "export A='x y' # first\r\nB=1\n  A = \"x y\"\r",
         {{"A", "x y"}},
         {},
         "export A='x y' # first\r\nB=1\n  A = \"x y\"\r"},
        {"lines that match by canonical equivalence",
         "\xC3\x89=1\nE\xCC\x81=2\n",
         {{"\xC3\x89", "2"}},
         {},
         "\xC3\x89=1\nE\xCC\x81=2\n"},
        {"a key repeated a hundred times", hundred, {{"K", "99"}}, {}, hundred},
        {"beside a removed key", "A=1\nB=2\nA=3\n", {{"A", "3"}}, {"B"}, "A=1\nA=3\n"},
        // A real change: the first line takes the value, the later lines go.
        {"a new value", issue, {{"MULTI1", "new"}}, {}, "MULTI1=new\nMULTI2=${MULTI1}\n"},
        {"the first line's value", issue, {{"MULTI1", "foo"}}, {}, "MULTI1=foo\nMULTI2=${MULTI1}\n"},
        {"a changed key repeated a hundred times", hundred, {{"K", "new"}}, {}, "K=new\n"},
        {"a changed key keeps its first line's prefix and ending",
         "export A=1\r\nB=2\nA=3\n",
         {{"A", "x y"}},
         {},
         "export A=\"x y\"\r\nB=2\n"},
    };
    // Same exact-text comparison as the main table.
    for (const auto& c : cases)
        EXPECT_EQ(DotenvCodec::patch(c.text, variables(c.upserting), c.removing), c.expected) << c.name;
}

// Each listed line break inside a value throws; only a key's final value is checked, so "a\nb"
// followed by "ok" passes, yet one bad key fails the whole patch even beside a valid one.
TEST(DotenvPatch, RefusesValuesThatWouldSpanLines) {
    const std::string message =
        "The value of TOKEN contains a line break and cannot be written to a .env file.";
    for (const std::string& value : std::vector<std::string>{"a\nb", "a\r", "\x0B", "x" + lineSeparator,
                                                             "x" + nextLine, "x\xE2\x80\xA9"})
        EXPECT_EQ(patchError("TOKEN=old\n", {{"TOKEN", value}}), message) << value;
    // A value that a later variable of the same key replaces is never written.
    EXPECT_EQ(patchError("", {{"TOKEN", "a\nb"}, {"TOKEN", "ok"}}), "");
    EXPECT_EQ(patchError("", {{"OK", "fine"}, {"TOKEN", "secret\nsecond"}}), message);
    // Removing a key needs no value check.
    EXPECT_EQ(DotenvCodec::patch("A=1\n", {}, {"A"}), "");
}

TEST(DotenvPatch, AMarkInsideTheTextStaysTextWhenItsLineComesFirst) {
    // Removing A would bring the U+FEFF line to the top; patch puts a mark before it, so parse
    // still reads the key as the mark followed by B.
    const std::string text = "A=1\n" + bom + "B=2\n";
    const auto keys = [](std::string_view t) {
        std::vector<std::string> out;
        for (const auto& v : DotenvCodec::parse(t, "project"))
            out.push_back(v.key);
        return out;
    };
    const std::string patched = DotenvCodec::patch(text, {}, {"A"});
    EXPECT_EQ(keys(patched), std::vector<std::string>{bom + "B"});
    // On the second patch the leading mark is skipped as a byte-order mark, A is absent and the
    // text comes back unchanged.
    EXPECT_EQ(DotenvCodec::patch(patched, {}, {"A"}), patched); // and patching again keeps it
}

TEST(DotenvPatch, PatchedTextReadsBackAsIntended) {
    const std::string text = "# app\r\nexport A = 'old' # c\r\nB=keep\r\nA=dup\r\n\r\nC=\"x y\"";
    const auto out = DotenvCodec::patch(text, variables({{"A", "new value"}, {"D", "d\"q"}}), {"C"});
    Pairs read;
    for (const auto& v : DotenvCodec::parse(out, "project"))
        read.emplace_back(v.key, v.value);
    EXPECT_EQ(read, (Pairs{{"A", "new value"}, {"B", "keep"}, {"D", "d\"q"}}));
}

// A value that is written again as it stands changes nothing: every way of writing the line survives, with
// every line ending, and so does every other line.
TEST(DotenvPatch, ALineThatAlreadyReadsAsTheValueStaysAsItIs) {
    // Each form parses to one variable of A; writing back that value is no change, so the line
    // must survive byte for byte.
    const std::vector<std::string> forms = {
        "A=1",
        "A = 1",
        "\t A=1  ",
        "export A=1",
        "  export  A =  1",
        "A=\"1\"",
        "A='1'",
        "export A=\"x y\"",
        "A='say \"hi\"'",
        "A=\"say \\\"hi\\\"\"",
        "A=1   # note",
        "A=",
        "A=\"\"",
        "A=caf\xC3\xA9 \xE5\x90\x8D",
    };
    // Every line break the splitter knows, so each form is tried with each ending.
    const std::vector<std::string> endings = {"\n",   "\r\n",   "\r",          "\x0B",
                                              "\x0C", nextLine, lineSeparator, "\xE2\x80\xA9"};
    for (const auto& form : forms) {
        const auto read = DotenvCodec::parse(form, "project");
        ASSERT_EQ(read.size(), 1u) << form;
        for (const auto& ending : endings) {
            // Three texts: the form between a comment and B=2, the form alone with no ending, and
            // a byte-order mark, the form and a later A line.
            for (const auto& text : {"# head" + ending + form + ending + "B=2" + ending, form,
                                     bom + form + ending + "A=dropped?" + ending}) {
                // Only the first line of a key is its line; a later one goes, as it always did.
                const bool hasLaterLine = text.find("dropped") != std::string::npos;
                // In the third text A holds "dropped?", so this is a change; the first line
                // already reads as the new value and stays as written while the later line goes.
                const std::string expected = hasLaterLine ? bom + form + ending : text;
                EXPECT_EQ(DotenvCodec::patch(text, variables({{"A", read[0].value}}), {}), expected)
                    << form << " with ending " << static_cast<int>(ending[0]);
            }
        }
    }
}

TEST(DotenvPatch, AChangedLineKeepsItsExportPrefix) {
    // A rewritten line keeps "export " with one space but loses indentation, padding and the
    // trailing comment; "x y" is written in double quotes.
    const std::vector<PatchCase> cases = {
        {"export", "export A=old\n", {{"A", "new"}}, {}, "export A=new\n"},
        {"export with padding and a comment",
         "  export  A = 'old' # c\r\nB=2\r\n",
         {{"A", "x y"}},
         {},
         "export A=\"x y\"\r\nB=2\r\n"},
        {"without export", "A=old\n", {{"A", "new"}}, {}, "A=new\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DotenvCodec::patch(c.text, variables(c.upserting), c.removing), c.expected) << c.name;
}

// Other readers read a value whose quote its line leaves open on to the closing quote: those lines are never
// taken for a key's line, and keys appended after a quote that never closes would become part of its value.
TEST(DotenvPatch, TheLinesOfAMultiLineValueStayAsTheyAre) {
    const std::string key = "K=\"-----BEGIN\nMIIEv=C7\nA=inside\n-----END\" # k\n";
    // Since the opening line is no line of K, upserting K appends a new line and removing K or A
    // leaves the text; new keys go before a quote that never closes, and a bare quote with no key
    // opens nothing.
    const std::vector<PatchCase> cases = {
        {"a key on a body line is no line of it", key + "B=2\n", {{"A", "1"}}, {}, key + "B=2\n\nA=1\n"},
        {"the opening key is not rewritten", key, {{"K", "one line"}}, {}, key + "\nK=\"one line\"\n"},
        {"nor removed", key, {}, {"K", "A"}, key},
        {"appended keys go before a quote that never closes",
         "A=1\r\nB='open\r\nC=3\r\n",
         {{"A", "1"}, {"D", "4"}, {"E", "5"}},
         {},
         "A=1\r\nD=4\nE=5\nB='open\r\nC=3\r\n"},
        {"also when it opens the text", "B=\"open", {{"D", "4"}}, {}, "D=4\nB=\"open"},
        {"a lone quote without a key opens nothing", "\"", {{"D", "4"}}, {}, "\"\nD=4\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DotenvCodec::patch(c.text, variables(c.upserting), c.removing), c.expected) << c.name;
}

// findMultiLineValues reports each quoted value left open at the end of its line;
// parseSingleLineValues returns the same list plus the variables of all other lines, and patching
// those variables back leaves the text as it is.
TEST(DotenvMultiLineValues, FoundOnceAndLeftOutOfTheImport) {
    struct Case {
        std::string name;
        std::string text;
        // In the cases each entry is the key, then its first and last 1-based line numbers, both
        // inclusive.
        std::vector<MultiLineValue> found;
        Pairs read;
    };
    const std::vector<Case> cases = {
        {"the reported file",
         "JWT_PRIVATE_KEY=\"-----BEGIN PRIVATE "
         "KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\n"
         "-----END PRIVATE KEY-----\"\nexport LOG_LEVEL=debug\n"
         "SENTRY_DSN=https://abc@o0.ingest.example/1   # inline note\nDB_SSL='false'\nCACHE_TTL = 300\n",
         {{"JWT_PRIVATE_KEY", 1, 3}},
         {{"LOG_LEVEL", "debug"},
          {"SENTRY_DSN", "https://abc@o0.ingest.example/1   # inline note"},
          {"DB_SSL", "false"},
          {"CACHE_TTL", "300"}}},
        {"a body line that reads as an assignment", "K='a\nX=1\n'\nY=2", {{"K", 1, 3}}, {{"Y", "2"}}},
        {"the closing line ends the value", "K=\"a\nb\" Z=9\r\nY=2", {{"K", 1, 2}}, {{"Y", "2"}}},
        {"a quote that never closes takes the rest", "A=1\nB=\"x\nC=3\n", {{"B", 2, 4}}, {{"A", "1"}}},
        {"a text of one open quote", "K=\"", {{"K", 1, 1}}, {}},
        {"the other quote does not close it", "K=\"it's\nY=2\n\"", {{"K", 1, 3}}, {}},
        {"lines are counted after a byte-order mark, at every break",
         bom +
             "A=1\r\n\x0B"
             "B='x" +
             lineSeparator + "y'\nC=3",
         {{"B", 3, 4}},
         {{"A", "1"}, {"C", "3"}}},
        // A quote after an odd run of backslashes closes nothing, as in the common readers.
        {"an escaped quote inside the value",
         "A='one\nit\\'s here\nB=2'\nC=3\n",
         {{"A", 1, 3}},
         {{"C", "3"}}},
        {"an escaped quote on the opening line", "A='it\\'s\nB=2\n'\nC=3", {{"A", 1, 3}}, {{"C", "3"}}},
        {"three backslashes escape it too", "K=\"a\\\\\\\"\nY=2\n\" # end\nZ=1", {{"K", 1, 3}}, {{"Z", "1"}}},
        {"two backslashes do not",
         "K=\"a\\\\\"\nY='x\\\\'\nZ=\"q\\\\\" # c",
         {},
         {{"K", "a\\\\"}, {"Y", "x\\\\"}, {"Z", "\"q\\\\\" # c"}}},
        {"a body line's escaped quote", "K=\"a\nsay \\\"hi\\\"\nend\"\nY=2", {{"K", 1, 3}}, {{"Y", "2"}}},
        {"closed quotes, quotes inside and comments are no such value",
         "A=\"x\"\nB='it\"s'\nC=x\"y\nD=\"a\" # \"\n# E=\"x\n=\"x\nF= \"\"",
         {},
         {{"A", "x"}, {"B", "it\"s"}, {"C", "x\"y"}, {"D", "a\" # "}, {"F", ""}}},
    };
    // Both finders must agree case by case, and every variable read keeps the "project" scope.
    for (const auto& c : cases) {
        EXPECT_EQ(DotenvReader::findMultiLineValues(c.text), c.found) << c.name;
        const auto read = DotenvCodec::parseSingleLineValues(c.text, "project");
        EXPECT_EQ(read.multiLineValues, c.found) << c.name;
        Pairs pairs;
        for (const auto& v : read.variables) {
            pairs.emplace_back(v.key, v.value);
            EXPECT_EQ(v.scope, "project");
        }
        EXPECT_EQ(pairs, c.read) << c.name;
        // The text as it stands goes back unchanged when its one-line values are written into it again.
        EXPECT_EQ(DotenvCodec::patch(c.text, read.variables, {}), c.text) << c.name;
    }
    // The message names the key of the multi-line value.
    EXPECT_EQ(DotenvCodec::multiLineValueMessage("JWT_PRIVATE_KEY"),
              "JWT_PRIVATE_KEY spans several lines, which Quorvel cannot store.");
}
