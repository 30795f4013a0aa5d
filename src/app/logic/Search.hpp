#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The text rules every search and filter of the window shares: the query is trimmed and lower-cased, the
// candidate lower-cased, and a match is a plain substring (no pattern, no ranking, no locale).
namespace search {

// NFC, then the full lower case of the root locale.
std::string fold(std::string_view text);
// The typed text trimmed of whitespace and line breaks, then folded.
std::string query(std::string_view typed);
// The include and exclude terms of a vault filter: split at comma, space, line feed and tab; each piece
// trimmed and folded; empty pieces dropped; order and duplicates kept.
std::vector<std::string> tokens(std::string_view typed);

inline bool contains(std::string_view foldedText, std::string_view foldedQuery) {
    return foldedText.find(foldedQuery) != std::string_view::npos;
}

} // namespace search
} // namespace quorvel
