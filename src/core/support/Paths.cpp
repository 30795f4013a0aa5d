/*
 * Finds per-user folders: the home folder from an absolute $HOME, or else from the passwd entry of
 * the real user id, with a leading tilde and the data folder built on top of it.
 */
#include "core/support/Paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace quorvel::paths {

namespace {

std::filesystem::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset.
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

} // namespace

std::filesystem::path homeDirectory() {
    if (auto home = absoluteFromEnvironment("HOME"); !home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it gives no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A lookup error, no entry or no folder in it all end in the same error.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr)
        throw std::runtime_error("The home folder of the current user is unknown.");
    return result->pw_dir;
}

std::string expandTilde(std::string_view path) {
    if (path == "~")
        return homeDirectory().string();
    if (path.starts_with("~/")) {
        std::string home = homeDirectory().string();
        // Trailing slashes are dropped before the rest of the path is joined, but a home of "/"
        // alone is kept.
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();
        return home + std::string(path.substr(1));
    }
    return std::string(path);
}

std::filesystem::path dataHome() {
    if (auto data = absoluteFromEnvironment("XDG_DATA_HOME"); !data.empty())
        return data;
    return homeDirectory() / ".local" / "share";
}

} // namespace quorvel::paths
