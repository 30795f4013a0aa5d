// A folder scan of a generated tree of about 100,000 items, next to find(1) over the same tree; prints how
// many times longer the scan takes than find.
#include "RecordingReporter.hpp"
#include "core/dotenv/DotenvScan.hpp"
#include "platform/linux/LargePageHeap.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The environment handed to find, so it runs with this process's variables.
extern char** environ;

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// 100 projects of 10 folders, each folder holding a .env file and 98 other files: 100,100 items.
class GeneratedTree {
public:
    // Each module folder holds the .env, package.json and 97 source files: with the folder itself,
    // 100 items. 1,000 such folders plus the 100 project folders make 100,100 items; the root is
    // not counted.
    GeneratedTree() {
        std::string pattern = (fs::temp_directory_path() / "quorvel-scan-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, giving a folder no other run shares.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        for (int project = 0; project < 100; ++project) {
            const fs::path projectPath = root_ / ("project" + std::to_string(project));
            for (int folder = 0; folder < 10; ++folder) {
                const fs::path folderPath = projectPath / ("module" + std::to_string(folder));
                fs::create_directories(folderPath);
                write(folderPath / ".env",
                      "DATABASE_URL=postgres://localhost/db\nAPI_TOKEN=\"abc def\"\n# note\n");
                write(folderPath / "package.json", "{}");
                // The source files are empty: only the count of entries the scan visits matters.
                for (int file = 0; file < 97; ++file)
                    write(folderPath / ("source" + std::to_string(file) + ".ts"), "");
            }
        }
    }
    ~GeneratedTree() {
        // The error_code overload keeps remove_all from throwing in the destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    // Creates or truncates the file with owner-only permissions; throws when open fails or fewer
    // bytes are written than given.
    static void write(const fs::path& path, std::string_view contents) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
            throw std::runtime_error("could not write " + path.string());
        ::close(fd);
    }

    fs::path root_;
};

// Times a whole run of find, the process start included; its listing goes to /dev/null so no
// output is printed. Throws when the spawn or the wait fails, or when find exits abnormally or
// with a nonzero status.
void runFind(const fs::path& root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "find";
    std::string folder = root.string();
    // posix_spawnp takes mutable char pointers, hence the owned string copies.
    char* argv[] = {program.data(), folder.data(), nullptr};
    pid_t child = 0;
    const int failed = ::posix_spawnp(&child, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("find failed");
}

} // namespace

int main(int argc, char** argv) {
    // Like the program, on the large-page heap (see LargePageHeap.hpp).
    restartWithLargePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    // Built once, after Initialize and before both benchmarks, which capture it by reference; it
    // is removed when main returns.
    const GeneratedTree tree;
    std::size_t found = 0;
    benchmark::RegisterBenchmark("scanApprovedDirectory", [&](benchmark::State& state) {
        for (auto _ : state) {
            const auto files = DotenvScan::scanApprovedDirectory(
                tree.root().string(), DotenvScanOptions::approvedDirectoryDefaultDepth,
                DotenvScanOptions::approvedDirectoryMaximumVisitedItems);
            // Holds the last scan's file count, printed beside the ratio.
            found = files.size();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find", [&](benchmark::State& state) {
        for (auto _ : state)
            runFind(tree.root());
    })->Unit(benchmark::kMillisecond);

    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto scan = reporter.runs.find("scanApprovedDirectory");
    const auto find = reporter.runs.find("find");
    // The ratio is printed only when both runs exist and find took time: scan at 120 ms and find
    // at 60 ms print 2.00.
    if (scan != reporter.runs.end() && find != reporter.runs.end() && find->second.GetAdjustedRealTime() > 0)
        std::printf("scan / find over the same %s items (%zu .env files): %.2f\n", "100,100", found,
                    scan->second.GetAdjustedRealTime() / find->second.GetAdjustedRealTime());
    return 0;
}
