#pragma once

#include <string_view>

namespace quorvel::text {

// Throws QuorvelError::invalidRequest naming `what` (never quoting the text) when the text is not UTF-8.
void requireValidUtf8(std::string_view text, std::string_view what);

} // namespace quorvel::text
