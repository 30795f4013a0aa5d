/*
 * Checks version parsing and ordering, and the reading of the update feed. Versions compare part
 * by part as numbers, and only dotted digit runs parse. The feed must be a JSON object whose
 * version field is a string holding such a version. Any other input throws one fixed message that
 * does not repeat the feed.
 */
#include "app/logic/SoftwareVersion.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

// Parses text the test expects to be valid. On failure it records an error and returns a default
// version, so the comparison that follows still runs.
SoftwareVersion version(const char* text) {
    const auto parsed = SoftwareVersion::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(SoftwareVersion());
}

TEST(SoftwareVersion, ComparesPartByPartAsNumbers) {
    EXPECT_LT(version("0.1.0"), version("0.2.0"));
    EXPECT_GT(version("0.10.0"), version("0.9.9"));
    EXPECT_GT(version("2"), version("1.99.99"));
    // Missing parts count as zero (1.0 equals 1.0.0, while 1.0.1 is greater than 1.0). Leading
    // zeros are dropped, so 007.1 equals 7.1.
    EXPECT_EQ(version("1.0"), version("1.0.0"));
    EXPECT_GT(version("1.0.1"), version("1.0"));
    EXPECT_EQ(version("007.1"), version("7.1"));
    EXPECT_EQ(version("1.10.0").toString(), "1.10.0");
}

TEST(SoftwareVersion, RefusesAnythingButDottedNumbers) {
    // Refused inputs: empty parts, a prefix or suffix, surrounding spaces, a sign, a comma, the
    // part 1234567890 and non-ASCII bytes.
    for (const char* text : {"", ".", "1.", ".1", "1..2", "v1.0", "1.0-beta", " 1.0", "1.0 ", "-1", "1,0",
                             "1234567890", "\xef\xbc\x91.0"})
        EXPECT_FALSE(SoftwareVersion::parse(text).has_value()) << text;
}

TEST(UpdateFeed, NamesTheNewestVersionOrFailsWithoutQuotingTheFeed) {
    EXPECT_EQ(newestVersionInFeed(R"({"version": "0.2.0", "notes": "ignored"})"), version("0.2.0"));
    for (const char* feed : {"", "not json at all", "[\"0.2.0\"]", R"({"latest": "0.2.0"})",
                             R"({"version": 2})", R"({"version": "two"})", R"({"version": "0.2.0")"}) {
        try {
            newestVersionInFeed(feed);
            ADD_FAILURE() << "accepted " << feed;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the update feed could not be read");
        }
    }
}

} // namespace
} // namespace quorvel
