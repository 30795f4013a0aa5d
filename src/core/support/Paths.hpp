#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::paths {

// $HOME when set and absolute, else the passwd entry of the real user.
std::filesystem::path homeDirectory();

// A leading "~" (alone or before "/") becomes the home folder; anything else is returned unchanged.
std::string expandTilde(std::string_view path);

// $XDG_DATA_HOME when set and absolute, else ~/.local/share.
std::filesystem::path dataHome();

} // namespace quorvel::paths
