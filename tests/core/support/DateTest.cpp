/*
 * Checks the UTC ISO 8601 text round trip. Formatting writes whole seconds with a trailing Z and
 * drops any fraction. Parsing accepts that form, with or without a fractional part, and refuses
 * any other shape or impossible date or time.
 */
#include "core/support/Date.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace std::chrono;

TEST(Date, WritesWholeSecondsInUtc) {
    // The 0.8 s fraction is cut, not rounded, so 07.8 still writes as 07.
    EXPECT_EQ(formatIso8601(makeUtcDate(2026, 3, 4, 9, 5, 7, 800000)), "2026-03-04T09:05:07Z");
    EXPECT_EQ(formatIso8601(makeUtcDate(1970, 1, 1)), "1970-01-01T00:00:00Z");
    // Before 1970 the fraction is still dropped towards the past.
    EXPECT_EQ(formatIso8601(makeUtcDate(1969, 12, 31, 23, 59, 59, 500000)), "1969-12-31T23:59:59Z");
}

TEST(Date, ReadsWhatItWritesAndFractions) {
    EXPECT_EQ(parseIso8601("2026-03-04T09:05:07Z"), makeUtcDate(2026, 3, 4, 9, 5, 7));
    EXPECT_EQ(parseIso8601("2026-03-04T09:05:07.25Z"), makeUtcDate(2026, 3, 4, 9, 5, 7, 250000));
}

TEST(Date, RefusesOtherText) {
    for (const char* text : {"", "2026-03-04", "2026-03-04T09:05:07", "2026-03-04T09:05:07+01:00",
                             "2026-13-04T09:05:07Z", "2026-02-30T09:05:07Z", "2026-03-04T24:05:07Z",
                             "2026-03-04 09:05:07Z", "2026-03-04T09:05:07.Z", "2026-03-04T09:05:07ZZ"})
        EXPECT_FALSE(parseIso8601(text)) << text;
}
