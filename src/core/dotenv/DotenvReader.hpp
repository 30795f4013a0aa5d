#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/model/MultiLineValue.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How dotenv text is cut into lines and how one line is read. Parsing, patching and the paste review share it
// so that they agree on every line; code outside core/dotenv goes through DotenvCodec.
namespace quorvel::DotenvReader {

// A UTF-8 byte-order mark. Only at the very start of a text is it one; anywhere else U+FEFF is text.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// The text without a byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// The length of the line break (LF, VT, FF, CR, CR LF, NEL, U+2028, U+2029) that starts at `i`, 0 when none
// does.
std::size_t lineBreakLength(std::string_view text, std::size_t i);
// The position of the first byte at or after `i` that can start a line break, or the size of the text.
std::size_t nextBreakLead(std::string_view text, std::size_t i);
// An upper bound of the number of physical lines, found without decoding.
std::size_t lineCountBound(std::string_view text);

// Calls `visit(text, ending)` for every physical line in order, also for the empty one after a final break.
template <typename Visit> void forEachPhysicalLine(std::string_view source, Visit&& visit) {
    std::size_t start = 0;
    std::size_t i = 0;
    while ((i = nextBreakLead(source, i)) < source.size()) {
        const std::size_t length = lineBreakLength(source, i);
        if (length == 0) {
            ++i;
            continue;
        }
        visit(source.substr(start, i - start), source.substr(i, length));
        i += length;
        start = i;
    }
    visit(source.substr(start), std::string_view{});
}

// The non-empty pieces of the text between line breaks (CR LF is one break). A byte-order mark at the start
// is skipped. The pieces point into `text`.
std::vector<std::string_view> splitDotenvLines(std::string_view text);

// Turns line pieces into variables, skipping blank lines, comments and lines without a key. Every variable
// gets a new id, `scope` and the current time (read once per call). Keys are not validated; duplicates are
// all kept.
std::vector<EnvVariable> parseDotenvLines(const std::vector<std::string_view>& lines, std::string_view scope);

// One line as the reader sees it: trimmed, an "export " prefix gone, cut at its first "=".
struct LineParts {
    bool hasEquals = false;
    std::string_view keyText;   // before the "=" (the whole rest without one), not trimmed at its end
    std::string_view valueText; // after the "=", as written
};
// Nothing for a blank line or a comment.
std::optional<LineParts> splitLine(std::string_view line);
// The value of an assignment: trimmed, one pair of matching surrounding quotes removed, \" inside double
// quotes read back as ".
std::string readValue(std::string_view valueText);
// The key the reader finds on the line, or nothing.
std::optional<std::string_view> assignmentKey(std::string_view line);

// Parses one trimmed, non-comment line into key and value; false when it is no assignment.
struct Assignment {
    std::string_view key;
    std::string value;
};
bool parseAssignment(std::string_view line, Assignment& out);

// Follows the multi-line values (MultiLineValue) of a text over its physical lines, given in order. Only a
// quote that an assignment's value opens and its line leaves open counts; the value runs to the next line
// that holds the same quote character. A quote after an odd run of backslashes (it\'s) closes nothing.
class MultiLineValueTracker {
public:
    enum class Role { outside, opening, inside };
    // The part the line plays; `inside` also for the line that closes the quote.
    Role next(std::string_view line);
    // Whether a quote is still open after the lines seen so far.
    bool isOpen() const { return quote_ != '\0'; }
    // The key of the value the last `opening` line opened; it points into that line.
    std::string_view openedKey() const { return openedKey_; }

private:
    char quote_ = '\0';
    std::string_view openedKey_;
};

// The multi-line values of the text, with the numbers of the physical lines they take (a byte-order mark at
// the start skipped, as in parsing).
std::vector<MultiLineValue> findMultiLineValues(std::string_view text);

} // namespace quorvel::DotenvReader
