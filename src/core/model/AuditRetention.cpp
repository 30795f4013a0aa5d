/*
 * Bounds the audit history by encoded size. keepNewest and dropOldest both rank events newest
 * first with newestFirst and choose how many from the front of that ranking stay. They then hand
 * that count to keepFirst, which removes the rest in place and tallies their number and stored
 * size.
 */
#include "core/model/AuditRetention.hpp"

#include "core/model/AppStateJson.hpp"

#include <algorithm>
#include <numeric>

namespace quorvel::AuditRetention {

namespace {

// Positions from the newest event to the oldest.
std::vector<std::size_t> newestFirst(const std::vector<AuditEvent>& events) {
    std::vector<std::size_t> order(events.size());
    // Filling from the back gives n-1 down to 0, so after the stable sort equal times put the
    // later list entry first: times [5,7,7] give [2,1,0].
    std::iota(order.rbegin(), order.rend(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return events[a].occurredAt > events[b].occurredAt;
    });
    return order;
}

// Keeps the events at the first `kept` positions of `order`, in their list order; returns what went.
Dropped keepFirst(std::vector<AuditEvent>& events, const std::vector<std::size_t>& order, std::size_t kept) {
    Dropped dropped;
    // Nothing is to be dropped, so no event is moved.
    if (kept >= events.size())
        return dropped;
    std::vector<bool> keep(events.size(), false);
    for (std::size_t i = 0; i < kept; ++i)
        keep[order[i]] = true;
    std::vector<AuditEvent> remaining;
    remaining.reserve(kept);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (keep[i]) {
            remaining.push_back(std::move(events[i]));
        } else {
            ++dropped.count;
            dropped.size += storedSize(events[i]);
        }
    }
    events = std::move(remaining);
    return dropped;
}

} // namespace

std::size_t storedSize(const AuditEvent& event) {
    // The comma that separates it from its neighbour in the list.
    return AppStateJson::encodedSize(event) + 1;
}

Dropped keepNewest(std::vector<AuditEvent>& events, std::size_t budget) {
    if (events.empty())
        return {};
    const auto order = newestFirst(events);
    std::size_t kept = 1;
    // The newest event is counted before the loop, so it always stays. With sizes of 100 and a
    // budget of 250, the third event brings the total to 300 and the loop stops with two kept.
    for (std::size_t total = storedSize(events[order[0]]); kept < order.size(); ++kept) {
        total += storedSize(events[order[kept]]);
        if (total > budget)
            break;
    }
    return keepFirst(events, order, kept);
}

Dropped dropOldest(std::vector<AuditEvent>& events, std::size_t size) {
    const auto order = newestFirst(events);
    std::size_t kept = order.size();
    // Adds from the oldest end until at least `size` bytes are gathered: with sizes of 100 and a
    // size of 150, two events are dropped and one is kept.
    for (std::size_t total = 0; kept > 0 && total < size; --kept)
        total += storedSize(events[order[kept - 1]]);
    return keepFirst(events, order, kept);
}

} // namespace quorvel::AuditRetention
