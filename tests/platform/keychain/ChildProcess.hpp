#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorvel::testing {

// Forks a child that ends with this process even if the test never reaches its clean-up, with `input`
// as its standard input. Returns the child's pid in the parent and 0 in the child.
pid_t forkBoundChild(int input);

// Sends SIGTERM (and SIGCONT, for a stopped child) and waits for the child to end; kills a child that is
// still there after `grace`, such as a provider waiting on a dialog that nobody answers here.
void endChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(10));

// Whether the child has ended; an ended child is reaped.
bool childEnded(pid_t pid);

// Waits for the child to end and returns its exit status (-1 when a signal ended it).
int waitForChild(pid_t pid);

// Starts a program (a Secret Service provider or its tool) on `busAddress` without a display, with HOME and
// the XDG folders of its own below `folder`, `input` written to its standard input and its output in `log`.
// `environment` adds variables of the provider's own.
pid_t startProvider(const std::string& busAddress, const std::filesystem::path& folder,
                    const std::vector<std::string>& argv, const std::string& input,
                    const std::filesystem::path& log,
                    const std::vector<std::pair<std::string, std::string>>& environment = {});

// Polls `ready` until it holds. Throws, with the provider's log, when the provider ends first (its pid then
// becomes -1) or `ready` has not held within a bound; `ready` may throw meanwhile.
void waitForProvider(pid_t& pid, const std::filesystem::path& log, const std::string& what,
                     const std::function<bool()>& ready);

// Whether `program` is an executable on PATH.
bool installed(const std::string& program);
// Writes a provider's settings file, creating its folders.
void writeSettings(const std::filesystem::path& path, std::string_view text);
// What a provider wrote to its log; empty when it wrote nothing.
std::string readLog(const std::filesystem::path& path);

} // namespace quorvel::testing
