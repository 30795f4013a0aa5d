/*
 * Keeps delayed work in a list stamped with its due time and an insertion counter; pass() keeps
 * taking the earliest entry, ties going in the order after() added them, and pending() counts
 * entries whose context still lives.
 */
#include "app/support/ManualDelays.hpp"

#include <algorithm>

namespace quorvel::testing {

void ManualDelays::after(std::chrono::milliseconds delay, QObject& context, std::function<void()> work) {
    waiting_.push_back({now_ + delay, added_++, &context, std::move(work)});
}

void ManualDelays::pass(std::chrono::milliseconds duration) {
    const std::chrono::milliseconds until = now_ + duration;
    for (;;) {
        const auto next =
            std::min_element(waiting_.begin(), waiting_.end(), [](const auto& a, const auto& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == waiting_.end() || next->due > until)
            break;
        // Moved out and erased before it runs, so work that calls after() can grow the vector
        // without touching this entry.
        Waiting due = std::move(*next);
        waiting_.erase(next);
        now_ = due.due;
        if (due.context)
            due.work();
    }
    now_ = until;
}

int ManualDelays::pending() const {
    return int(
        std::count_if(waiting_.begin(), waiting_.end(), [](const auto& w) { return !w.context.isNull(); }));
}

} // namespace quorvel::testing
