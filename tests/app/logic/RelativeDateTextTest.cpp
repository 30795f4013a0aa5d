/*
 * Tests RelativeDateText in en_US against a fixed now. Anything within a minute either side reads
 * now; otherwise the largest whole unit is used, with ago for the past and in for the future.
 */
#include "app/logic/RelativeDateText.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(RelativeDateText, NowWithinAMinuteElseTheLargestWholeUnit) {
    const RelativeDateText dates("en_US");
    const Date now = makeUtcDate(2026, 6, 1, 12);
    using namespace std::chrono;
    struct Case {
        Date date;
        std::string text;
    };
    // 49 hours gives 2 days, 65 days gives 2 months and 800 days gives 2 years, so only whole
    // counts of the largest unit are shown.
    const std::vector<Case> cases = {
        {now, "now"},
        {now - seconds(59), "now"},
        {now + seconds(30), "now"},
        {now - minutes(5), "5 minutes ago"},
        {now - hours(1), "1 hour ago"},
        {now - hours(49), "2 days ago"},
        {now - days(14), "2 weeks ago"},
        {now - days(65), "2 months ago"},
        {now - days(800), "2 years ago"},
        {now + hours(3), "in 3 hours"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dates.text(c.date, now), c.text);
}

} // namespace
} // namespace quorvel
