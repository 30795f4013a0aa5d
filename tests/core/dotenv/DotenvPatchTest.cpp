#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/QuorvelError.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string bom = "\xEF\xBB\xBF";
const std::string lineSeparator = "\xE2\x80\xA8";
const std::string nextLine = "\xC2\x85";

std::vector<EnvVariable> variables(const Pairs& pairs) {
    std::vector<EnvVariable> out;
    for (const auto& [key, value] : pairs)
        out.push_back({Uuid::random(), key, value, "project", currentDate()});
    return out;
}

struct PatchCase {
    std::string name;
    std::string text;
    Pairs upserting;
    std::set<std::string> removing;
    std::string expected;
};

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
    for (const auto& [text, expected] : cases) {
        const auto lines = DotenvCodec::splitPhysicalLines(text);
        EXPECT_EQ(lines, expected) << text;
        std::string joined;
        for (const auto& line : lines)
            joined.append(line.text).append(line.ending);
        EXPECT_EQ(joined, text);
    }
}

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
        {"export, indentation and a trailing comment go",
         "  export A=old # note\r\n",
         {{"A", "new"}},
         {},
         "A=new\r\n"},
        {"appends in first-seen order with the last value",
         "X=0\n",
         {{"B", "1"}, {"A", "2"}, {"B", "3"}},
         {},
         "X=0\n\nB=3\nA=2\n"},
        {"upsert wins over removal in place", "A=1\nB=2\n", {{"A", "9"}}, {"A", "B"}, "A=9\n"},
        {"upsert wins over removal when appended", "B=2\n", {{"A", "9"}}, {"A"}, "B=2\n\nA=9\n"},
        {"quotes the written value", "A=1\n", {{"A", "x \"y\""}}, {}, "A=\"x \\\"y\\\"\"\n"},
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
    for (const auto& c : cases)
        EXPECT_EQ(DotenvCodec::patch(c.text, variables(c.upserting), c.removing), c.expected) << c.name;
}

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
    const std::string text = "A=1\n" + bom + "B=2\n";
    const auto keys = [](std::string_view t) {
        std::vector<std::string> out;
        for (const auto& v : DotenvCodec::parse(t, "project"))
            out.push_back(v.key);
        return out;
    };
    const std::string patched = DotenvCodec::patch(text, {}, {"A"});
    EXPECT_EQ(keys(patched), std::vector<std::string>{bom + "B"});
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
