#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// Owns the worker threads of PAM evaluations. After a cancel the reply has gone at once while the worker
// may still be unwinding PAM (and its failure delay); the owner joins every worker when it goes, so none
// outlives what it talks to. Destroy it only once an open prompt has been answered or rejected: it waits
// for its workers without a bound.
class PamWorkers {
public:
    PamWorkers() = default;
    PamWorkers(const PamWorkers&) = delete;
    PamWorkers& operator=(const PamWorkers&) = delete;
    // Joins every worker still running, oldest first.
    ~PamWorkers();

    // Runs `work`, which must not throw, on a new thread; workers that have ended meanwhile are joined
    // first. Throws std::system_error when no thread can be started.
    void start(std::function<void()> work);

    // How many workers have not been joined yet.
    std::size_t unjoined() const;

    // How many workers of every owner in the process are still running. The program ends without
    // waiting for them at quit: a module may keep running after its conversation has been cancelled.
    static std::size_t runningInProcess();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    mutable std::mutex mutex_;
    std::vector<Worker> workers_;
};

} // namespace quorvel
