#include "core/support/Text.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/model/TextRequirement.hpp"

#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include <vector>

using namespace quorvel;

TEST(Text, ValidatesUtf8) {
    EXPECT_TRUE(text::isValidUtf8("plain \xC3\xA9 \xE5\x90\x8D \xF0\x9F\x94\x91"));
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\x80"})
        EXPECT_FALSE(text::isValidUtf8(bad)) << bad;
    EXPECT_THROW(text::requireValidUtf8("\xFF", "The file"), QuorvelError);
    try {
        text::requireValidUtf8("secret\xFF", "The file");
    } catch (const QuorvelError& error) {
        EXPECT_STREQ(error.what(), "The file is not valid UTF-8 text.");
    }
}

TEST(Text, TrimsByUnicodeClasses) {
    // U+3000 ideographic space and U+00A0 are horizontal white space; U+2028 is a line break.
    EXPECT_EQ(text::trimHorizontalWhitespace("\t\xE3\x80\x80 a b\xC2\xA0 "), "a b");
    EXPECT_EQ(text::trimHorizontalWhitespace("\na\n"), "\na\n");
    EXPECT_EQ(text::trimWhitespaceAndNewlines("\n\xE2\x80\xA8 a \r\n"), "a");
    EXPECT_EQ(text::trimWhitespaceAndNewlines(" \t "), "");
    EXPECT_EQ(text::trimWhitespaceAndNewlines(""), "");
}

TEST(Text, TrimsMixedAsciiAndUnicodeEdgesAlike) {
    // The ASCII shortcut and the scalar path meet at the edges: the same results as scalar by scalar.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // text, trimmed of horizontal white space, trimmed of white space and line breaks
        {" \xC2\xA0\t a\xC2\xA0"
         "b \xE3\x80\x80\t",
         "a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b"},
        {"\r\n \xC2\x85x\xE2\x80\xA9", "\r\n \xC2\x85x\xE2\x80\xA9", "x"},
        {"\t\xEF\xBB\xBF \t", "\xEF\xBB\xBF", "\xEF\xBB\xBF"}, // U+FEFF is no white space
        {" \xFF ", "\xFF", "\xFF"},                            // a stray byte stays
        {" a\xC2", "a\xC2", "a\xC2"},                          // so does a cut sequence
        {"\xC2\xA0", "", ""},
        {"\x0B\x0C", "\x0B\x0C", ""},
        {"\x1C\x1F", "\x1C\x1F", "\x1C\x1F"}, // separators, not white space
    };
    for (const auto& [input, horizontal, all] : cases) {
        EXPECT_EQ(text::trimHorizontalWhitespace(input), horizontal) << input;
        EXPECT_EQ(text::trimWhitespaceAndNewlines(input), all) << input;
    }
}

TEST(Text, WhiteSpacePropertyIsExactlyTheUnicodeSet) {
    const std::set<char32_t> whiteSpace = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                           0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                           0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                           0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c = 0; c <= 0x3000; ++c)
        EXPECT_EQ(text::hasWhiteSpaceProperty(c), whiteSpace.contains(c)) << static_cast<unsigned>(c);
}

TEST(Text, AsciiIsSevenBitBytes) {
    EXPECT_TRUE(text::isAscii(""));
    EXPECT_TRUE(text::isAscii(std::string("\x00\x7F az", 5)));
    EXPECT_FALSE(text::isAscii("abc\x80"));
    EXPECT_FALSE(text::isAscii("caf\xC3\xA9"));
}

TEST(Text, CanonicalEqualityAndOrder) {
    const std::string precomposed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";
    EXPECT_TRUE(text::canonicallyEqual(precomposed, decomposed));
    EXPECT_FALSE(text::canonicallyEqual("cafe", decomposed));
    EXPECT_EQ(text::compareCanonical(precomposed, decomposed), 0);
    // Code-point order: digits, upper case, "_", lower case.
    EXPECT_TRUE(text::canonicalLess("1", "A"));
    EXPECT_TRUE(text::canonicalLess("Z", "_"));
    EXPECT_TRUE(text::canonicalLess("_", "a"));
    EXPECT_TRUE(text::canonicalLess("z", decomposed + "x") == text::canonicalLess("z", precomposed + "x"));
}

TEST(Text, CountsCharactersAsGraphemes) {
    EXPECT_EQ(text::characterCount(""), 0u);
    EXPECT_EQ(text::characterCount("abc"), 3u);
    EXPECT_EQ(text::characterCount("a\r\nb"), 3u);
    EXPECT_EQ(text::characterCount("e\xCC\x81"), 1u);
    EXPECT_EQ(text::characterCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u); // thumbs up with skin tone
}

TEST(Text, FileManagerOrderIsNumericAndCaseInsensitive) {
    EXPECT_LT(text::compareInFileManagerOrder("app2", "app10"), 0);
    EXPECT_EQ(text::compareInFileManagerOrder("Readme", "README"), 0);
    EXPECT_LT(text::compareInFileManagerOrder("alpha", "Beta"), 0);
}

TEST(Text, FileManagerSortKeysOrderLikeTheComparison) {
    // Case variants, digit runs, accents, composed and decomposed forms, bytes that are no UTF-8, and a
    // text long enough to outgrow a small key buffer.
    const std::vector<std::string> texts = {
        "app2",
        "app10",
        "App2",
        "README",
        "Readme",
        "r\xC3\xA9sum\xC3\xA9",
        "re\xCC\x81sume\xCC\x81",
        "resume",
        "A_B",
        "AB",
        "A1",
        "",
        "\xFF\xFE",
        "z",
        std::string(300, 'k') + "9",
        std::string(300, 'k') + "10",
    };
    for (const auto& a : texts)
        for (const auto& b : texts) {
            const int byKey = text::fileManagerSortKey(a).compare(text::fileManagerSortKey(b));
            const int expected = text::compareInFileManagerOrder(a, b);
            EXPECT_EQ(byKey < 0 ? -1 : byKey > 0 ? 1 : 0, expected) << a << " / " << b;
        }
}
