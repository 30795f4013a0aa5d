/*
 * Runs each piece of work on a new thread and keeps its thread with a shared flag that the thread
 * sets when the work returns. start() joins the workers that have ended, under the mutex, and the
 * destructor joins the rest. A process-wide counter tracks the running workers across every owner.
 */
#include "platform/linux/PamWorkers.hpp"

#include <algorithm>
#include <atomic>

namespace quorvel {

namespace {

std::atomic<std::size_t> running{0};

} // namespace

PamWorkers::~PamWorkers() {
    // Taken out under the lock and joined outside it, so unjoined() does not wait on workers that
    // are still finishing.
    std::vector<Worker> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(workers_);
    }
    for (auto& worker : running)
        worker.thread.join();
}

void PamWorkers::start(std::function<void()> work) {
    std::vector<Worker> ended;
    std::lock_guard lock(mutex_);
    // Workers still running keep their start order at the front; the ended ones go to the back and
    // are joined.
    const auto firstEnded = std::stable_partition(workers_.begin(), workers_.end(),
                                                  [](const Worker& worker) { return !worker.ended->load(); });
    std::move(firstEnded, workers_.end(), std::back_inserter(ended));
    workers_.erase(firstEnded, workers_.end());
    for (auto& worker : ended)
        worker.thread.join(); // has returned already, or is returning

    // Reserved before the thread starts, so push_back cannot throw while a joinable thread exists;
    // destroying one would terminate the program.
    workers_.reserve(workers_.size() + 1); // so that a started thread is always kept
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // Counted before the thread exists, so its decrement can never come first.
    running.fetch_add(1);
    try {
        std::thread thread([work = std::move(work), flag] {
            work();
            flag->store(true);
            running.fetch_sub(1);
        });
        workers_.push_back({std::move(thread), std::move(flag)});
    } catch (...) {
        running.fetch_sub(1);
        throw;
    }
}

std::size_t PamWorkers::runningInProcess() {
    return running.load();
}

std::size_t PamWorkers::unjoined() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

} // namespace quorvel
