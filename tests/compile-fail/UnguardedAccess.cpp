// Must not compile under clang's -Wthread-safety: it proves the lock annotations are in force.
#include "core/support/Mutex.hpp"

namespace {

class Counter {
public:
    int unguardedRead() const { return value_; }

private:
    mutable quorvel::Mutex mutex_;
    int value_ QUORVEL_GUARDED_BY(mutex_) = 0;
};

} // namespace

int main() {
    return Counter().unguardedRead();
}
