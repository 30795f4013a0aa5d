// Restarts itself with the large-page heap settings (unless its first argument is --as-started), then prints
// what the process has: whether its heap is advised for large pages and grown in 16 MiB steps, whether a
// block of some megabytes comes from the heap rather than a mapping of its own, the tunables and marker its
// children would inherit, its command name and its arguments.
#include "platform/linux/LargePageHeap.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

// The kernel's flags of the heap mapping; "hg" means advised for large pages.
[[maybe_unused]] bool heapAdvisedForLargePages() {
    std::ifstream maps("/proc/self/smaps");
    bool inHeap = false;
    for (std::string line; std::getline(maps, line);) {
        if (line.find(" [heap]") != std::string::npos)
            inHeap = true;
        else if (inHeap && line.starts_with("VmFlags:"))
            return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--as-started") != 0)
        quorvel::restartWithLargePageHeap(argv);
    // A small allocation makes sure the heap exists.
    volatile char* small = static_cast<char*>(std::malloc(64));
    small[0] = 1;
    const char* inherited = std::getenv("GLIBC_TUNABLES");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer brings its own allocator, which the C library's settings do not reach.
    std::printf("heap: the sanitizer's\n");
#else
    std::printf("heap advised for large pages: %s\n", heapAdvisedForLargePages() ? "yes" : "no");
    std::printf("heap grown by 16 MiB: %s\n", mallinfo2().arena >= (std::size_t{16} << 20) ? "yes" : "no");
    // Larger than the pad, so that it cannot come from the heap's spare top alone.
    volatile char* large = static_cast<char*>(std::malloc(std::size_t{20} << 20));
    large[0] = 1;
    std::printf("a 20 MiB block from the heap: %s\n", mallinfo2().hblks == 0 ? "yes" : "no");
    std::free(const_cast<char*>(large));
#endif
    std::printf("children get: %s\n", inherited ? inherited : "(none)");
    std::printf("marker: %s\n", std::getenv("QUORVEL_RESTARTED_WITH_LARGE_PAGES") ? "left" : "gone");
    // The name ps and top show, which the kernel takes from the file that was run.
    std::ifstream comm("/proc/self/comm");
    std::string command;
    std::getline(comm, command);
    std::printf("command: %s\n", command.c_str());
    for (int i = 0; i < argc; ++i)
        std::printf("argument: %s\n", argv[i]);
    std::free(const_cast<char*>(small));
    return 0;
}
