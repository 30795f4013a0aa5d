#pragma once

#include <string_view>

namespace quorvel::text {

// Throws QuorvelError::invalidRequest naming `what` (never quoting the text) when the text is not UTF-8.
void requireValidUtf8(std::string_view text, std::string_view what);

// As requireValidUtf8, and a NUL is refused too: a path or a file name would end at it, and the file
// would land at a shorter path than the one the user gave.
void requirePathText(std::string_view text, std::string_view what);

} // namespace quorvel::text
