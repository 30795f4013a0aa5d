#include "core/model/TextRequirement.hpp"
#include "core/support/Text.hpp"

#include "core/model/QuorvelError.hpp"

#include <gtest/gtest.h>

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
