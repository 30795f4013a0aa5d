#include "ServiceFixture.hpp"
#include "support/HistoryFixtures.hpp"

#include <algorithm>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

const Date longAgo = makeUtcDate(2020, 1, 1, 0);
constexpr std::size_t budget = AuditRetention::maxHistorySize;

// Every kept event is newer than every dropped one: the history is cut at one point in time.
void expectNewestKept(const std::vector<AuditEvent>& kept, const std::vector<AuditEvent>& all) {
    ASSERT_FALSE(kept.empty());
    const auto oldestKept = std::min_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
                                return a.occurredAt < b.occurredAt;
                            })->occurredAt;
    for (const auto& event : all) {
        const bool isKept =
            std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.id == event.id; });
        EXPECT_EQ(isKept, event.occurredAt >= oldestKept);
    }
}

} // namespace

class HistoryBound : public ServiceFixture {
public:
    EnvVault vault{Uuid::random(), "shop", "/home/dev/shop", std::nullopt, {}, longAgo};

    void seedHistory(std::vector<AuditEvent> events) {
        AppState stored;
        stored.vaults.push_back(vault);
        stored.auditEvents = std::move(events);
        store->seed(stored);
    }
};

// Routine trimming is silent: a history a little past its bound loses its oldest events at the next save.
TEST_F(HistoryBound, EverySaveKeepsTheNewestEventsWithinTheBound) {
    const auto history = importHistory(budget + 200 * 1024, longAgo);
    seedHistory(history);
    unlocked().setVariable(vault.id, "A", "1", "project");

    const auto saved = store->item->auditEvents;
    EXPECT_LE(historySize(saved), budget);
    EXPECT_GT(historySize(saved), budget - 64 * 1024);
    EXPECT_EQ(saved.back().summary, "Stored A in shop");
    auto all = history;
    all.push_back(saved.back());
    expectNewestKept(saved, all);
    EXPECT_EQ(store->metadata->auditEvents, saved);
    EXPECT_EQ(state().auditEvents, saved);
    EXPECT_EQ(service->takeNotice(), std::nullopt);
}

// A history written before it had a bound is cut at the first merge, and the user hears of it once.
TEST_F(HistoryBound, AHistoryWrittenWithoutTheBoundIsCutOnceAndTheUserIsTold) {
    const auto history = importHistory(3 * budget, longAgo);
    seedHistory(history);
    unlocked();
    const auto kept = state().auditEvents;
    EXPECT_LE(historySize(kept), budget);
    expectNewestKept(kept, history);
    EXPECT_EQ(store->metadata->auditEvents, kept) << "the merge is saved bounded";
    EXPECT_EQ(service->takeNotice(), "The history had grown past the 2097152 bytes that Quorvel keeps: the "
                                     "history's " +
                                         std::to_string(history.size() - kept.size()) +
                                         " oldest events were dropped");

    service->setVariable(vault.id, "A", "1", "project");
    EXPECT_LE(historySize(store->item->auditEvents), budget);
    EXPECT_EQ(service->takeNotice(), std::nullopt);
}

// Events recorded while locked (the metadata copy only) and those of the item are merged under the same
// bound, newest first across both.
TEST_F(HistoryBound, EventsReadBackAreMergedWithinTheBound) {
    auto inItem = importHistory(budget * 3 / 4, longAgo);
    auto whileLocked = importHistory(budget * 3 / 4, longAgo + std::chrono::seconds(30));
    seedHistory(inItem);
    store->metadata->auditEvents = whileLocked;
    unlocked();

    const auto merged = state().auditEvents;
    EXPECT_LE(historySize(merged), budget);
    EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end(),
                               [](const auto& a, const auto& b) { return a.occurredAt < b.occurredAt; }));
    auto all = inItem;
    all.insert(all.end(), whileLocked.begin(), whileLocked.end());
    expectNewestKept(merged, all);
    EXPECT_EQ(store->metadata->auditEvents, merged);
}
