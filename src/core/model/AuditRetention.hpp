#pragma once

#include "core/model/AuditEvent.hpp"

#include <cstddef>
#include <vector>

// How much of the audit history is kept. Every change saves the whole state, history included, into one
// keyring item, so a history without a bound would grow by normal use until no save fits the item.
namespace quorvel::AuditRetention {

// Of compact JSON, separators included: about 5,000 ordinary events, or 60 imports of 3,000 keys each.
// A small part of what the item may hold, and small enough that every save stays quick.
inline constexpr std::size_t maxHistorySize = std::size_t{2} * 1024 * 1024;

struct Dropped {
    std::size_t count = 0;
    // What the dropped events took in the stored document.
    std::size_t size = 0;
};

// What one event takes in the stored document's list of events.
std::size_t storedSize(const AuditEvent& event);

// Keeps the newest events (latest `occurredAt`; of equal times the later in the list) whose stored sizes
// add up to at most `budget`; everything older goes. The newest event always stays, whatever its size. The
// kept events keep their order.
Dropped keepNewest(std::vector<AuditEvent>& events, std::size_t budget = maxHistorySize);

// Drops the oldest events until the dropped ones took at least `size` bytes, or none is left.
Dropped dropOldest(std::vector<AuditEvent>& events, std::size_t size);

} // namespace quorvel::AuditRetention
