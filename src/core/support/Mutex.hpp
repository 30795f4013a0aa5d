#pragma once

#include <mutex>

// Lock annotations that clang checks with -Wthread-safety (other compilers ignore them): a member marked
// QUORVEL_GUARDED_BY(m) can only be touched with m held, and a function marked QUORVEL_REQUIRES(m) only
// called so, which the clang build in ./test enforces.
#if defined(__clang__)
#define QUORVEL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QUORVEL_THREAD_ANNOTATION(x)
#endif

#define QUORVEL_CAPABILITY(name) QUORVEL_THREAD_ANNOTATION(capability(name))
#define QUORVEL_SCOPED_CAPABILITY QUORVEL_THREAD_ANNOTATION(scoped_lockable)
#define QUORVEL_GUARDED_BY(m) QUORVEL_THREAD_ANNOTATION(guarded_by(m))
#define QUORVEL_PT_GUARDED_BY(m) QUORVEL_THREAD_ANNOTATION(pt_guarded_by(m))
#define QUORVEL_REQUIRES(...) QUORVEL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define QUORVEL_EXCLUDES(...) QUORVEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define QUORVEL_ACQUIRE(...) QUORVEL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define QUORVEL_RELEASE(...) QUORVEL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace quorvel {

// std::mutex with the annotations above.
class QUORVEL_CAPABILITY("mutex") Mutex {
public:
    void lock() QUORVEL_ACQUIRE() { mutex_.lock(); }
    void unlock() QUORVEL_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a Mutex for the lifetime of a scope.
class QUORVEL_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) QUORVEL_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() QUORVEL_RELEASE() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

} // namespace quorvel
