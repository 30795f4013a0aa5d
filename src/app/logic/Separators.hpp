#pragma once

#include <string_view>

namespace quorvel {

// Joins the parts of a one-line summary: a space, U+00B7 MIDDLE DOT, a space. Not the masking bullet.
inline constexpr std::string_view middleDotSeparator = " \u00B7 ";

} // namespace quorvel
