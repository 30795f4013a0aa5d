// Parses one dotenv file once, in a fresh process, and prints the throughput of that first call: the cost a
// user sees when a large file is imported, before any allocator has settled. The page faults of the call are
// printed too, since fresh memory is most of its cost.
// Usage: DotenvParseOnce FILE
#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/FileSystem.hpp"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace quorvel;

namespace {

long minorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::string text;
    try {
        text = files::readRegularFile(argv[1], std::size_t{1} << 30);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    const auto variables = DotenvCodec::parse(text, "project");
    const auto stop = std::chrono::steady_clock::now();
    const long faults = minorFaults() - faultsBefore;

    const double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("%.1f MB/s (%zu bytes, %zu variables, %.2f ms, %ld page faults)\n",
                static_cast<double>(text.size()) / 1e6 / seconds, text.size(), variables.size(),
                seconds * 1e3, faults);
    return 0;
}
