#include "core/dotenv/DotenvCodec.hpp"

#include "core/dotenv/DotenvReader.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/support/Text.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace quorvel;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs keyValues(std::string_view text) {
    Pairs out;
    for (const auto& v : DotenvCodec::parse(text, "project"))
        out.emplace_back(v.key, v.value);
    return out;
}

EnvVariable variable(std::string key, std::string value) {
    return {Uuid::random(), std::move(key), std::move(value), "project", currentDate()};
}

std::string keyRuleMessage(std::string_view key) {
    try {
        DotenvKeyValidator::validate(key);
        return "";
    } catch (const QuorvelError& error) {
        return error.what();
    }
}

} // namespace

TEST(DotenvParse, LineBreaks) {
    for (const char* text : {"A=1\r\nB=2\r\n", "A=1\rB=2",
                             "A=1\xE2\x80\xA8"
                             "B=2",
                             "A=1\nB=2", "A=1\x0B\x0C\nB=2",
                             "A=1\xC2\x85"
                             "B=2",
                             "\n\n\r\nA=1\n\n\nB=2\n\n"})
        EXPECT_EQ(keyValues(text), (Pairs{{"A", "1"}, {"B", "2"}})) << text;
}

TEST(DotenvParse, LineRules) {
    const std::vector<std::pair<std::string, Pairs>> cases = {
        {"  export  FOO = bar  ", {{"FOO", "bar"}}},
        {"export=1", {{"export", "1"}}},
        {"exportFOO=1", {{"exportFOO", "1"}}},
        {"export\tFOO=1", {{"export\tFOO", "1"}}},
        {"=value\n   \n# A=1\nJUSTTEXT", {}},
        {"A=", {{"A", ""}}},
        {"A==b", {{"A", "=b"}}},
        {"A=1 # note", {{"A", "1 # note"}}},
        {"A=\"quoted\"", {{"A", "quoted"}}},
        {"A='single'", {{"A", "single"}}},
        {"A=\"mixed'", {{"A", "\"mixed'"}}},
        {"A=\"", {{"A", "\""}}},
        {"A=\"\"", {{"A", ""}}},
        {"A=\"a\\\"b\"", {{"A", "a\"b"}}}, // the writer's escape reads back
        {"A='a\\\"b'", {{"A", "a\\\"b"}}}, // single quotes keep everything
        {"A=a\\nb", {{"A", "a\\nb"}}},     // no escapes outside quotes
        {"A=${HOME}", {{"A", "${HOME}"}}},
        {"\xE3\x80\x80KEY\xC2\xA0=\xC2\xA0v\t", {{"KEY", "v"}}},
        {"\xEF\xBB\xBF"
         "A=1",
         {{"A", "1"}}}, // byte-order mark
        // Only the first mark is one; a second, or one on a later line, is text of the key.
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "A=1",
         {{"\xEF\xBB\xBF"
           "A",
           "1"}}},
        {"A=1\n\xEF\xBB\xBF"
         "B=2",
         {{"A", "1"},
          {"\xEF\xBB\xBF"
           "B",
           "2"}}},
        {"A=\"a\\\"b\\\"c\"", {{"A", "a\"b\"c"}}},
        {"A=\"x\\\\\"\"", {{"A", "x\\\""}}}, // a backslash before the escape stays
        {"A=\"\\\"\"", {{"A", "\""}}},
        {"A=\"\\\"", {{"A", "\\"}}}, // too short for an escape and its quote
        {"A='it''s'", {{"A", "it''s"}}},
        {"KEY = \" v \" ", {{"KEY", " v "}}},
        {"\xC2\xA0"
         "export A=1",
         {{"A", "1"}}},
        {"export \xE3\x80\x80"
         "A=1",
         {{"A", "1"}}},
        {"A\xC2\x85=1", {}}, // NEL ends the line before the "="
        {"A=caf\xC3\xA9\xE2\x80\x83", {{"A", "caf\xC3\xA9"}}},
        {"A=\xFF\xFE", {{"A", "\xFF\xFE"}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(keyValues(text), expected) << text;
}

TEST(DotenvParse, EveryLineGetsItsOwnIdAndTheScope) {
    const auto variables = DotenvCodec::parse("A=1\nA=2\n", "local");
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_NE(variables[0].id, variables[1].id);
    EXPECT_EQ(variables[0].value, "1");
    EXPECT_EQ(variables[1].value, "2");
    EXPECT_EQ(variables[0].scope, "local");
}

TEST(DotenvParse, SplitThenParseIsParse) {
    const std::string text = "A=1\r\n#c\nB = 2\n";
    const auto lines = DotenvReader::splitDotenvLines(text);
    EXPECT_EQ(lines, (std::vector<std::string_view>{"A=1", "#c", "B = 2"}));
    EXPECT_EQ(DotenvReader::parseDotenvLines(lines, "s").size(), DotenvCodec::parse(text, "s").size());
}

// Lines are cut a block of bytes at a time: a break, or a scalar that only starts like one, must be found at
// every offset within and across blocks.
TEST(DotenvParse, LineBreaksAtEveryOffset) {
    using Line = DotenvCodec::PhysicalLine;
    for (const std::string_view ending :
         {"\n", "\r\n", "\r", "\x0B", "\x0C", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        for (std::size_t before = 0; before <= 40; ++before) {
            const std::string first(before, 'a');
            const std::string second(40 - before, 'b');
            const std::string text = first + std::string(ending) + second;
            EXPECT_EQ(DotenvCodec::splitPhysicalLines(text),
                      (std::vector<Line>{{first, ending}, {second, ""}}))
                << before;
        }
    }
    // No-break space, em space, a euro sign, and lead bytes cut off by the end of the text.
    for (const std::string_view scalar : {"\xC2\xA0", "\xE2\x80\x83", "\xE2\x82\xAC", "\xC2", "\xE2\x80"}) {
        for (std::size_t before = 0; before <= 40; ++before) {
            const std::string text = std::string(before, 'a') + std::string(scalar);
            EXPECT_EQ(DotenvCodec::splitPhysicalLines(text), (std::vector<Line>{{text, ""}})) << before;
        }
    }
}

// A text large enough to be parsed into memory of its own, with every kind of line and break, gives the
// variables of its lines read one by one, in order.
TEST(DotenvParse, LargeTextGivesTheVariablesOfItsLines) {
    const std::vector<std::string_view> endings = {"\n", "\r\n", "\r", "\xE2\x80\xA8", "\n\n"};
    std::string text;
    for (int i = 0; i < 60'000; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 6) {
        case 0:
            text += "# comment " + n;
            break;
        case 1:
            text += "export KEY_" + n + "=\"quoted value " + n + "\"";
            break;
        case 2:
            text += "  KEY_" + n + " = https://example.invalid/" + n + "  ";
            break;
        case 3:
            text += "SHORT" + n + "='x'";
            break;
        case 4:
            text += "no assignment " + n;
            break;
        default:
            text += "\xE5\x90\x8D_" + n + "=caf\xC3\xA9\xC2\xA0" + n;
        }
        text += endings[static_cast<std::size_t>(i) % endings.size()];
    }
    Pairs expected;
    for (const auto& line : DotenvCodec::splitPhysicalLines(text)) {
        const auto pairs = keyValues(line.text);
        expected.insert(expected.end(), pairs.begin(), pairs.end());
    }
    ASSERT_EQ(expected.size(), 40'000u);
    EXPECT_EQ(keyValues(text), expected);
}

// A text of several megabytes is parsed in parts side by side, cut at line breaks. Its twelve equal pieces
// meet inside a line break, so that every cut into two, three or four parts lands at an offset within
// the break's bytes; the variables are those of its lines all the same, each with an id of its own.
TEST(DotenvParse, LargeTextCutInsideLineBreaks) {
    constexpr std::size_t pieceSize = 200'000;
    for (const auto& [joint, offset] :
         std::vector<std::pair<std::string_view, std::size_t>>{{"\n", 0},
                                                               {"\r\n", 0},
                                                               {"\r\n", 1},
                                                               {"\xC2\x85", 1},
                                                               {"\xE2\x80\xA8", 0},
                                                               {"\xE2\x80\xA8", 1},
                                                               {"\xE2\x80\xA8", 2}}) {
        std::string text;
        Pairs expected;
        for (int piece = 0; piece < 12; ++piece) {
            if (piece > 0)
                text += joint.substr(offset);
            for (int line = 0; text.size() < (piece + 1) * pieceSize - 100; ++line) {
                const std::string key = "K_" + std::to_string(piece) + "_" + std::to_string(line);
                text += key + "=v" + std::to_string(line) + "\n";
                expected.emplace_back(key, "v" + std::to_string(line));
            }
            // A comment fills the piece up to where the next joint starts.
            text += "#";
            text.resize((piece + 1) * pieceSize - (piece < 11 ? offset : 0), 'x');
            if (piece < 11)
                text += joint.substr(0, offset);
        }
        ASSERT_EQ(text.size(), 12 * pieceSize);
        const auto variables = DotenvCodec::parse(text, "local");
        Pairs read;
        std::set<Uuid> ids;
        bool sameScopeAndTime = true;
        for (const auto& variable : variables) {
            read.emplace_back(variable.key, variable.value);
            ids.insert(variable.id);
            sameScopeAndTime &=
                variable.scope == "local" && variable.updatedAt == variables.front().updatedAt;
        }
        EXPECT_EQ(read, expected) << static_cast<int>(joint[0]) << " " << offset;
        EXPECT_EQ(ids.size(), variables.size());
        EXPECT_FALSE(ids.contains(Uuid()));
        EXPECT_TRUE(sameScopeAndTime);
    }
}

TEST(DotenvRender, SortsQuotesAndEndsEveryLine) {
    EXPECT_EQ(DotenvCodec::render({}), "");
    EXPECT_EQ(DotenvCodec::render({variable("B", "x y"), variable("A", "z")}), "A=z\nB=\"x y\"\n");
    EXPECT_EQ(
        DotenvCodec::render({variable("a", "1"), variable("_", "2"), variable("Z", "3"), variable("1", "4")}),
        "1=4\nZ=3\n_=2\na=1\n");
    EXPECT_EQ(DotenvCodec::render({variable("K", "first"), variable("K", "second")}), "K=first\nK=second\n");
}

TEST(DotenvRender, SortsByCodePointsOfCanonicalForms) {
    // Equal NFC forms keep their order; UTF-8 byte order is code-point order.
    const auto variables = std::vector<EnvVariable>{variable("e\xCC\x81", "1"),    variable("z", "2"),
                                                    variable("\xC3\xA9", "3"),     variable("Z", "4"),
                                                    variable("\xE5\x90\x8D", "5"), variable("Z", "6")};
    EXPECT_EQ(DotenvCodec::render(variables), "Z=4\nZ=6\nz=2\ne\xCC\x81=1\n\xC3\xA9=3\n\xE5\x90\x8D=5\n");
}

// White space by any reader's measure (White_Space, python's U+001C to U+001F, JavaScript's U+FEFF), "#",
// quotes and backticks make a value quoted; nothing else does.
TEST(DotenvRender, QuotesForEveryWhiteSpaceScalarAndNothingElse) {
    for (char c = 1; c > 0; ++c) {
        const bool quoted = c == '#' || c == '"' || c == '\'' || c == '`' || c == ' ' ||
                            (c >= '\t' && c <= '\r') || (c >= '\x1C' && c <= '\x1F');
        const std::string value = std::string("a") + c + "b";
        EXPECT_EQ(DotenvCodec::quoteIfNeeded(value) != value, quoted) << static_cast<int>(c);
    }
    for (const std::string value : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x8A", "\xE2\x80\xAF",
                                    "\xE3\x80\x80", "\xEF\xBB\xBF"})
        EXPECT_EQ(DotenvCodec::quoteIfNeeded("x" + value), "\"x" + value + "\"") << value;
    // Zero-width and format characters, ill-formed bytes and other scalars are no white space.
    for (const std::string value : {"\xE2\x80\x8B", "\xE1\xA0\x8E", "\xFF", "\xC2", "caf\xC3\xA9"})
        EXPECT_EQ(DotenvCodec::quoteIfNeeded(value), value) << value;
}

// Bare where nothing in the value means anything to a reader, else double quotes where nothing in it means
// anything there, else single quotes, else double quotes, else bare again where no reader changes it.
TEST(DotenvRender, QuoteIfNeeded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain", "plain"},
        {"back\\slash", "back\\slash"},
        {"C:\\new", "C:\\new"},
        {"\\\\\\", "\\\\\\"},
        {"${USER}", "${USER}"},
        {"a b", "\"a b\""},
        {"a#b", "\"a#b\""},
        {" padded ", "\" padded \""},
        {"`cmd`", "\"`cmd`\""},
        {"nbsp\xC2\xA0", "\"nbsp\xC2\xA0\""},
        {"it's", "\"it's\""},
        {"'#'", "\"'#'\""},
        {"$HOME dir", "\"$HOME dir\""},
        {"a $ {b}", "\"a $ {b}\""},
        {"{x} $", "\"{x} $\""},
        // A double quote, a backslash or "${" (which python-dotenv expands in double quotes): single quotes.
        {"say \"hi\"", "'say \"hi\"'"},
        {"C:\\new dir", "'C:\\new dir'"},
        {"a \\\" b", "'a \\\" b'"},
        {"${USER} x", "'${USER} x'"},
        {"#${a}", "'#${a}'"},
        // And a single quote, or backslashes python-dotenv reads in single quotes: double quotes, where no
        // backslash escapes.
        {"it's C:\\x", "\"it's C:\\x\""},
        {"it's ${USER}", "\"it's ${USER}\""},
        // Neither: bare, where it holds no "#" and no reader trims or unquotes it.
        {"it's C:\\new", "it's C:\\new"},
        {"it's \"q\"", "it's \"q\""},
        {"\\\\server\\share name", "\\\\server\\share name"},
        {"C:\\Program Files\\", "C:\\Program Files\\"},
        {"`it's` \"x\"", "`it's` \"x\""},
        {"line\nbreak", "\"line\nbreak\""}, // refused by requireWritableValue
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(DotenvCodec::quoteIfNeeded(value), written) << value;
}

// Each value as it is written, by a render and by a patch, and read back by an import, with a line after it
// that stays its own.
TEST(DotenvRoundTrip, ValuesWithBackslashesAndQuotesAreWrittenAsEveryReaderReadsThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\new dir", "'C:\\new dir'"},
        {"C:\\new", "C:\\new"}, // no quotes needed, none written
        {"\\\\\\", "\\\\\\"},   // only backslashes
        {"say \"hi\" \\n", "'say \"hi\" \\n'"},
        {"a \\\" b", "'a \\\" b'"},
        {"\\\"", "'\\\"'"},
        {"#\\x", "'#\\x'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's C:\\x", "\"it's C:\\x\""},
        // Bare, since python-dotenv reads two backslashes as one in either quotes, or the value ends with
        // a backslash that would escape a closing quote.
        {"a \\\\", "a \\\\"},
        {"\\\\ \\\\", "\\\\ \\\\"},
        {"it's \\\"q\\\"", "it's \\\"q\\\""},
        {"it's \"q\"", "it's \"q\""},
        {"a \\", "a \\"},
        {"x\"\\", "x\"\\"},
    };
    for (const auto& [value, written] : cases) {
        EXPECT_EQ(DotenvCodec::quoteIfNeeded(value), written) << value;
        EXPECT_NO_THROW(DotenvCodec::requireWritableValue("K", value)) << value;
        EXPECT_EQ(DotenvCodec::render({variable("K", value)}), "K=" + written + "\n") << value;
        const std::string patched = DotenvCodec::patch("K=old\nNEXT=1\n", {variable("K", value)}, {});
        EXPECT_EQ(patched, "K=" + written + "\nNEXT=1\n") << value;
        const auto read = DotenvCodec::parseSingleLineValues(patched, "project");
        EXPECT_TRUE(read.multiLineValues.empty()) << value;
        Pairs pairs;
        for (const auto& v : read.variables)
            pairs.emplace_back(v.key, v.value);
        EXPECT_EQ(pairs, (Pairs{{"K", value}, {"NEXT", "1"}})) << value;
    }
}

// A value that cannot go bare and ends with an odd run of backslashes cannot be written: its last backslash
// would escape the closing quote. It is refused, unless the file already reads as it.
TEST(DotenvRoundTrip, AValueWhoseBackslashWouldEscapeItsClosingQuoteIsRefused) {
    const std::string message = "The value of K ends with a backslash that would escape its closing quote, "
                                "and cannot be written to a .env file.";
    for (const std::string value : {"#\\\\\\", " \\", "# a\\", "\t\\", "'q' \\"}) {
        try {
            DotenvCodec::requireWritableValue("K", value);
            ADD_FAILURE() << value;
        } catch (const QuorvelError& error) {
            EXPECT_EQ(std::string(error.what()), message) << value;
        }
        EXPECT_THROW(DotenvCodec::patch("K=old\n", {variable("K", value)}, {}), QuorvelError) << value;
        EXPECT_THROW(DotenvCodec::patch("", {variable("K", value)}, {}), QuorvelError) << value;
    }
    // A file that holds such a value as this reader reads it keeps it.
    EXPECT_EQ(DotenvCodec::patch("K=# a\\\n", {variable("K", "# a\\")}, {}), "K=# a\\\n");
}

TEST(DotenvRoundTrip, ValuesWithoutLineBreaksComeBackUnchanged) {
    for (const std::string_view value : {"", "plain", " padded ", "say \"hi\"", "\\\"", "a\\", "x \\", "'",
                                         "\"", "#", "=", "\\\\\"\"", "caf\xC3\xA9 \xE5\x90\x8D"}) {
        const auto parsed =
            DotenvCodec::parse(DotenvCodec::render({variable("K", std::string(value))}), "project");
        ASSERT_EQ(parsed.size(), 1u) << value;
        EXPECT_EQ(parsed[0].value, value);
        // A second trip through the file changes nothing either.
        EXPECT_EQ(DotenvCodec::render(parsed), DotenvCodec::render({variable("K", std::string(value))}));
    }
}

namespace {

// Every value the fuzz seeds hold: each of their lines, each field between the separators the fuzz targets
// split on, and each value the reader finds in them.
std::set<std::string> corpusValues() {
    std::set<std::string> values;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUORVEL_FUZZ_CORPUS)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& line : DotenvCodec::splitPhysicalLines(content)) {
            values.emplace(line.text);
            for (const char separator : {'\0', '\x01', '='}) {
                std::size_t start = 0;
                for (std::size_t end; (end = line.text.find(separator, start)) != std::string_view::npos;
                     start = end + 1)
                    values.emplace(line.text.substr(start, end - start));
                values.emplace(line.text.substr(start));
            }
        }
        for (const auto& variable : DotenvCodec::parse(content, "project"))
            values.insert(variable.value);
    }
    return values;
}

bool isWritable(std::string_view value) {
    try {
        DotenvCodec::requireWritableValue("K", value);
        return true;
    } catch (const QuorvelError&) {
        return false;
    }
}

} // namespace

// What the writer writes, the reader reads back: through a rendered file and through a patched line, with or
// without an export prefix, never taken for a multi-line value, and a second write changes nothing.
TEST(DotenvRoundTrip, EveryWritableValueOfTheFuzzSeedsReadsBack) {
    const auto values = corpusValues();
    ASSERT_GT(values.size(), 20u);
    std::size_t checked = 0;
    for (const auto& value : values) {
        // The writer refuses a line break and a backslash before a closing quote, and only text is stored.
        if (!isWritable(value) || !text::isValidUtf8(value))
            continue;
        ++checked;
        const auto rendered = DotenvCodec::render({variable("K", value)});
        EXPECT_EQ(keyValues(rendered), (Pairs{{"K", value}})) << value;
        for (const std::string text : {"K=old\n", "export K=old\r\n", "A=1\nK='old' # c", ""}) {
            const auto patched = DotenvCodec::patch(text, {variable("K", value)}, {});
            const auto read = DotenvCodec::parseSingleLineValues(patched, "project");
            EXPECT_TRUE(read.multiLineValues.empty()) << value;
            Pairs pairs;
            for (const auto& v : read.variables)
                if (v.key == "K")
                    pairs.emplace_back(v.key, v.value);
            EXPECT_EQ(pairs, (Pairs{{"K", value}})) << value << " in " << text;
            EXPECT_EQ(DotenvCodec::patch(patched, {variable("K", value)}, {}), patched) << value;
        }
    }
    EXPECT_GT(checked, 20u);
}

TEST(DotenvKeyValidator, Table) {
    const std::string padded(DotenvKeyValidator::emptyOrPaddedMessage);
    const std::string characters(DotenvKeyValidator::badCharactersMessage);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", padded},
        {" A", padded},
        {"A ", padded},
        {"A\n", padded},
        {"\xE2\x80\xA8"
         "A",
         padded},
        {"1A", characters},
        {"A-B", characters},
        {"A.B", characters},
        {"A B", characters},
        {"A\xFF", characters},
        {"_", ""},
        {"_1", ""},
        {"a", ""},
        {"\xC3\x89"
         "clair_2",
         ""},
        {"\xE5\x90\x8D\xE5\x89\x8D", ""},
        {"A\xD9\xA3", ""},
    };
    for (const auto& [key, message] : cases)
        EXPECT_EQ(keyRuleMessage(key), message) << key;
}
