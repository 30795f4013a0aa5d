// Parses one dotenv file once, in a fresh process, and prints the throughput of that first call: the cost a
// user sees when a large file is imported, before any allocator has settled. The page faults of the call are
// printed too, since fresh memory is most of its cost.
// With --floor it parses nothing and prints what bounds that call from below in a fresh process: reading the
// file, allocating one string for each key and value that the parse returns (the result's own memory), and
// the first random identifier (the start of the random generator, which the parse pays for the first id).
// Like the program, it first restarts itself with the heap on large pages (see LargePageHeap.hpp), so the
// figure is the one a user of the program sees.
// Usage: DotenvParseOnce [--floor] FILE
#include "core/dotenv/DotenvCodec.hpp"
#include "core/dotenv/DotenvReader.hpp"
#include "core/support/FileSystem.hpp"
#include "platform/linux/LargePageHeap.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <utility>

using namespace quorvel;

namespace {

using Steady = std::chrono::steady_clock;

long minorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double millisecondsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The key and value text of every assignment, without making any string of them.
std::vector<std::pair<std::string_view, std::string_view>> assignmentTexts(std::string_view text) {
    std::vector<std::pair<std::string_view, std::string_view>> pieces;
    for (const auto line : DotenvReader::splitDotenvLines(text)) {
        const auto parts = DotenvReader::splitLine(line);
        const auto key = DotenvReader::assignmentKey(line);
        if (!parts || !key)
            continue;
        std::string_view value = parts->valueText;
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        value.remove_suffix(value.size() - std::min(value.find_last_not_of(" \t") + 1, value.size()));
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        pieces.emplace_back(*key, value);
    }
    return pieces;
}

int floor(const char* path) {
    const auto readStart = Steady::now();
    const std::string text = files::readRegularFile(path, std::size_t{1} << 30);
    const double readMilliseconds = millisecondsSince(readStart);

    const auto pieces = assignmentTexts(text);
    // The holders are made before the clock starts: only the strings' own memory is timed.
    std::vector<std::string> strings(2 * pieces.size());
    const long faultsBefore = minorFaults();
    const auto start = Steady::now();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        strings[2 * i] = std::string(pieces[i].first);
        strings[2 * i + 1] = std::string(pieces[i].second);
    }
    const double milliseconds = millisecondsSince(start);
    const long faults = minorFaults() - faultsBefore;

    const auto idStart = Steady::now();
    Uuid::random();
    const double idMilliseconds = millisecondsSince(idStart);
    std::printf(
        "read %.2f ms (%zu bytes); %zu key and value strings %.2f ms (%ld page faults); first random id "
        "%.2f ms\n",
        readMilliseconds, text.size(), strings.size(), milliseconds, faults, idMilliseconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    restartWithLargePageHeap(argv);
    const bool floorOnly = argc == 3 && std::strcmp(argv[1], "--floor") == 0;
    if (argc != 2 && !floorOnly) {
        std::fprintf(stderr, "Usage: %s [--floor] FILE\n", argv[0]);
        return 2;
    }
    try {
        if (floorOnly)
            return floor(argv[2]);
        const std::string text = files::readRegularFile(argv[1], std::size_t{1} << 30);

        const long faultsBefore = minorFaults();
        const auto start = Steady::now();
        const auto variables = DotenvCodec::parse(text, "project");
        const double milliseconds = millisecondsSince(start);
        const long faults = minorFaults() - faultsBefore;

        std::printf("%.1f MB/s (%zu bytes, %zu variables, %.2f ms, %ld page faults)\n",
                    static_cast<double>(text.size()) / 1e3 / milliseconds, text.size(), variables.size(),
                    milliseconds, faults);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
