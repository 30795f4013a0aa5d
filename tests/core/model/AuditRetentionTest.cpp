/*
 * Tests AuditRetention, which limits the audit events kept in the app state by the bytes they take
 * in the compact stored document. storedSize gives one event's cost. keepNewest trims a list to a
 * byte budget, keeping the newest events, and dropOldest removes the oldest events until at least
 * a given size is gone. Both change the list in place and report how many events and bytes they
 * dropped.
 */
#include "core/model/AuditRetention.hpp"

#include "core/model/AppStateJson.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

const Date start = makeUtcDate(2026, 1, 2, 3, 4, 5);

// Events differ only in time and summary; the details hold a quote and a newline, so escaping
// counts in the size.
AuditEvent eventAt(int minute, std::string summary = "Stored A in shop") {
    return {Uuid::random(),
            AuditEvent::EventType::secretUpdated,
            start + std::chrono::minutes(minute),
            std::move(summary),
            {{"keys", "A"}, {"vaultName", "shop \"quoted\"\n"}}};
}

// Maps each event back to its minute offset from start, in list order.
std::vector<int> minutesOf(const std::vector<AuditEvent>& events) {
    std::vector<int> minutes;
    for (const auto& event : events)
        minutes.push_back(static_cast<int>(
            std::chrono::duration_cast<std::chrono::minutes>(event.occurredAt - start).count()));
    return minutes;
}

} // namespace

// The budget is counted in the bytes the stored document spends on the events, escapes and commas included.
TEST(AuditRetention, AnEventsStoredSizeIsWhatItAddsToTheDocument) {
    AppState state;
    const std::size_t empty = AppStateJson::encodeAppState(state, JsonLayout::compact).size();
    std::size_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        // Summaries of 0 to 28 tabs, each written as an escape, so the sizes differ from event to
        // event.
        state.auditEvents.push_back(eventAt(i, std::string(static_cast<std::size_t>(i) * 7, '\t')));
        sum += AuditRetention::storedSize(state.auditEvents.back());
    }
    // One comma fewer than events.
    EXPECT_EQ(AppStateJson::encodeAppState(state, JsonLayout::compact).size(), empty + sum - 1);
}

TEST(AuditRetention, TheNewestEventsWithinTheBudgetStayInTheirOrder) {
    // Every event made with the default summary costs the same, so budgets are given as multiples
    // of this cost.
    const std::size_t each = AuditRetention::storedSize(eventAt(0));
    struct Case {
        std::vector<int> minutes;
        std::size_t budget;
        std::vector<int> kept;
    };
    // A budget one byte short of four events still keeps only three, and an empty list with a zero
    // budget stays empty.
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, 3 * each, {2, 3, 4}},
        {{0, 1, 2, 3, 4}, 3 * each + each - 1, {2, 3, 4}},
        {{0, 1, 2, 3, 4}, 100 * each, {0, 1, 2, 3, 4}},
        // By time, not by place in the list; the kept ones keep their places.
        {{4, 0, 3, 1, 2}, 2 * each, {4, 3}},
        // The newest stays even when it alone is over the budget.
        {{0, 1, 2}, 1, {2}},
        {{}, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<AuditEvent> events;
        for (int minute : c.minutes)
            events.push_back(eventAt(minute));
        const auto dropped = AuditRetention::keepNewest(events, c.budget);
        EXPECT_EQ(minutesOf(events), c.kept) << c.budget;
        EXPECT_EQ(dropped.count, c.minutes.size() - c.kept.size());
        // Every event costs each, so the dropped size follows from the count.
        EXPECT_EQ(dropped.size, dropped.count * each);
    }
}

TEST(AuditRetention, OfEqualTimesTheLaterInTheListIsTheNewer) {
    std::vector<AuditEvent> events{eventAt(0, "1st"), eventAt(0, "2nd"), eventAt(0, "3rd")};
    // Three events share one time and the budget fits two: the first in the list counts as the
    // oldest and is removed.
    AuditRetention::keepNewest(events, 2 * AuditRetention::storedSize(events[0]));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].summary, "2nd");
    EXPECT_EQ(events[1].summary, "3rd");
}

TEST(AuditRetention, DroppingTheOldestStopsOnceEnoughIsGone) {
    const std::size_t each = AuditRetention::storedSize(eventAt(0));
    struct Case {
        std::size_t size;
        std::vector<int> kept;
    };
    // Events at minutes 3, 1 and 2: asking for 0 bytes drops none, 1 byte or each drops minute 1,
    // each + 1 also drops minute 2, and a size beyond the total drops all. Survivors keep their
    // places.
    const Case cases[] = {{0, {3, 1, 2}}, {1, {3, 2}}, {each, {3, 2}}, {each + 1, {3}}, {100 * each, {}}};
    for (const auto& c : cases) {
        std::vector<AuditEvent> events{eventAt(3), eventAt(1), eventAt(2)};
        const auto dropped = AuditRetention::dropOldest(events, c.size);
        EXPECT_EQ(minutesOf(events), c.kept) << c.size;
        EXPECT_EQ(dropped.count, 3 - c.kept.size());
    }
}
