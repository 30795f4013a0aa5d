#include "platform/linux/LargePageHeap.hpp"

#include <array>
#include <climits>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr const char* tunablesVariable = "GLIBC_TUNABLES";
// Set for the restarted process only: "-" when the tunables were unset before, else "=" and their old value.
constexpr const char* restartedVariable = "QUORVEL_RESTARTED_WITH_LARGE_PAGES";
// Large pages where the kernel gives them on request, and the heap grown 16 MiB at a time, so that each
// growth is whole large pages rather than a page or two. Setting the pad stops the allocator from raising its
// threshold for mapping a block on its own, as it does after the first large block is freed; without the
// rise, every multi-megabyte buffer (each keyring write makes several) would be mapped and faulted in afresh.
// So the threshold is fixed at the highest value that rise reaches.
constexpr const char* largePageTunables =
    "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=16777216:glibc.malloc.mmap_threshold=33554432";

void restoreTunables(const std::string& saved) {
    if (saved.starts_with('='))
        ::setenv(tunablesVariable, saved.c_str() + 1, 1);
    else
        ::unsetenv(tunablesVariable);
}

} // namespace

void restartWithLargePageHeap(char** argv) {
    if (const char* saved = std::getenv(restartedVariable)) {
        const std::string previous = saved;
        ::unsetenv(restartedVariable);
        restoreTunables(previous);
        return;
    }
    const char* current = std::getenv(tunablesVariable);
    const std::string previous = current ? "=" + std::string(current) : "-";
    const std::string tunables =
        current && *current ? std::string(current) + ":" + largePageTunables : std::string(largePageTunables);
    if (::setenv(restartedVariable, previous.c_str(), 1) != 0 ||
        ::setenv(tunablesVariable, tunables.c_str(), 1) != 0) {
        ::unsetenv(restartedVariable);
        restoreTunables(previous);
        return;
    }
    // The resolved path rather than /proc/self/exe, whose name "exe" ps and top would then show.
    std::array<char, PATH_MAX> program{};
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length > 0)
        ::execv(program.data(), argv);
    // No restart: carry on as started.
    ::unsetenv(restartedVariable);
    restoreTunables(previous);
}

void releaseFreedHeap() {
    ::malloc_trim(0);
}

} // namespace quorvel
