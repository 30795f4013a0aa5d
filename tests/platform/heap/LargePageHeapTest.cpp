#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs the probe with the given GLIBC_TUNABLES (none when null) and returns what it printed.
std::string runProbe(const char* tunables, std::string first = "two words") {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("GLIBC_TUNABLES="))
            environment.emplace_back(*entry);
    if (tunables)
        environment.push_back(std::string("GLIBC_TUNABLES=") + tunables);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = LARGE_PAGE_HEAP_PROBE;
    // A name of its own, which the restart must keep.
    std::string name = "heap-probe";
    std::string second = "--flag";
    std::array<char*, 4> argv{name.data(), first.data(), second.data(), nullptr};

    std::array<int, 2> pipe{};
    EXPECT_EQ(::pipe(pipe.data()), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    std::array<char, 512> buffer{};
    for (ssize_t n; (n = ::read(pipe[0], buffer.data(), buffer.size())) > 0;)
        output.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return output;
}

} // namespace

// The restart runs the same program under its own name with the same arguments and its heap on large pages,
// keeping blocks of some megabytes on the heap, with any settings the user gave kept, and leaves the
// environment of its children as it found it.
TEST(LargePageHeap, RestartsOnceWithTheSettingsAndGivesTheEnvironmentBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::string restarted = "heap: the sanitizer's\n";
    const std::string asStarted = restarted;
#else
    const std::string restarted =
        "heap advised for large pages: yes\nheap grown by 16 MiB: yes\na 20 MiB block from the heap: yes\n";
    const std::string asStarted =
        "heap advised for large pages: no\nheap grown by 16 MiB: no\na 20 MiB block from the heap: no\n";
#endif
    // The kernel keeps the first 15 bytes of the file's name.
    const std::string command =
        "command: " + std::filesystem::path(LARGE_PAGE_HEAP_PROBE).filename().string().substr(0, 15) + "\n";
    const std::string arguments = command + "argument: heap-probe\nargument: two words\nargument: --flag\n";
    EXPECT_EQ(runProbe(nullptr), restarted + "children get: (none)\nmarker: gone\n" + arguments);
    EXPECT_EQ(runProbe("glibc.malloc.perturb=0"),
              restarted + "children get: glibc.malloc.perturb=0\nmarker: gone\n" + arguments);
    EXPECT_EQ(runProbe(""), restarted + "children get: \nmarker: gone\n" + arguments);
    // Without the restart the heap has neither, so the lines above show the restart's work.
    EXPECT_EQ(runProbe(nullptr, "--as-started"),
              asStarted + "children get: (none)\nmarker: gone\n" + command +
                  "argument: heap-probe\nargument: --as-started\nargument: --flag\n");
}
