#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Text is UTF-8, stored exactly as given. These helpers are the one place where the core
// classifies, trims, compares and orders it.
namespace text {

bool isAscii(std::string_view text);
bool isValidUtf8(std::string_view text);

// Decodes the scalar at `offset` and moves past it; an ill-formed byte reads as U+FFFD and moves one byte.
char32_t decodeScalar(std::string_view text, std::size_t& offset);
void appendScalar(std::string& out, char32_t scalar);

// TAB and the space separators (Zs).
bool isHorizontalWhitespace(char32_t c);
// LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t c);
bool isWhitespaceOrNewline(char32_t c);
// The Unicode White_Space property.
bool hasWhiteSpaceProperty(char32_t c);

std::string_view trimHorizontalWhitespace(std::string_view text);
std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Empty, or only whitespace and line breaks.
inline bool isBlank(std::string_view text) {
    return trimWhitespaceAndNewlines(text).empty();
}

std::string toNfc(std::string_view text);
// Canonical equivalence: equal NFC forms.
bool canonicallyEqual(std::string_view a, std::string_view b);
// Code-point order of the NFC forms: negative, zero or positive.
int compareCanonical(std::string_view a, std::string_view b);
inline bool canonicalLess(std::string_view a, std::string_view b) {
    return compareCanonical(a, b) < 0;
}

// Grapheme clusters ("characters" as a reader counts them).
std::size_t characterCount(std::string_view text);

// The file manager's order: locale collation, case-insensitive, digit runs by numeric value;
// the root collation when the locale is C or POSIX.
int compareInFileManagerOrder(std::string_view a, std::string_view b);
// Bytes whose plain byte order is that order, equal exactly when the texts compare equal: sorting many
// texts then collates each one once instead of once per comparison.
std::string fileManagerSortKey(std::string_view text);

} // namespace text
} // namespace quorvel
