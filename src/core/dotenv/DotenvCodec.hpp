#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/model/MultiLineValue.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace DotenvCodec {

// The conventional name of a project's dotenv file.
inline constexpr std::string_view projectFileName = ".env";

// A UTF-8 byte-order mark. Only at the very start of a text is it one; anywhere else U+FEFF is text.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// The text without a byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// One physical line: its text and the line break that ends it (empty for a last line without one).
struct PhysicalLine {
    std::string_view text;
    std::string_view ending;

    friend bool operator==(const PhysicalLine&, const PhysicalLine&) = default;
};

// Every physical line of the text, cut at LF, VT, FF, CR, CR LF, NEL, U+2028 and U+2029, empty lines kept,
// also the empty one after a final break (so the empty text is one empty line). Text and ending of all lines,
// joined, give the input back. The pieces point into `text`.
std::vector<PhysicalLine> splitPhysicalLines(std::string_view text);

// The non-empty pieces of the text between line breaks (LF, VT, FF, CR, NEL, U+2028, U+2029; CR LF is one
// break). A UTF-8 byte-order mark at the start is skipped. The pieces point into `text`.
std::vector<std::string_view> splitDotenvLines(std::string_view text);

// Turns line pieces into variables, skipping blank lines, comments and lines without a key. Every variable
// gets a new id, `scope` and the current time (read once per call). Keys are not validated; duplicates are
// all kept.
std::vector<EnvVariable> parseDotenvLines(const std::vector<std::string_view>& lines, std::string_view scope);

std::vector<EnvVariable> parse(std::string_view text, std::string_view scope);

// The variables sorted by key (stable), one KEY=value line each, every line ended by LF.
// A value holding a line break cannot stay on one line: callers that write files refuse such values.
std::string render(const std::vector<EnvVariable>& variables);

// The value part of a written line: double-quoted, with inner double quotes escaped, when the value holds
// white space, "#" or a quote; else the value unchanged.
std::string quoteIfNeeded(std::string_view value);

// Parses one trimmed, non-comment line into key and value as the reader does; false when it is no assignment.
struct Assignment {
    std::string_view key;
    std::string value;
};
bool parseAssignment(std::string_view line, Assignment& out);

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

// Follows the multi-line values (MultiLineValue) of a text over its physical lines, given in order. Only a
// quote that an assignment's value opens and its line leaves open counts; the value runs to the next line
// that holds the same quote character.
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

// What an import reads from a file or text: the variables of parse(), less those read from the lines of a
// multi-line value, and those values.
struct SingleLineParse {
    std::vector<EnvVariable> variables;
    std::vector<MultiLineValue> multiLineValues;
};
SingleLineParse parseSingleLineValues(std::string_view text, std::string_view scope);

// The sentence that says a multi-line value was not imported; it names the key, never the value.
std::string multiLineValueMessage(std::string_view key);

// Throws QuorvelError::invalidRequest when the value holds a line break: a dotenv file cannot keep it on
// one line, and reading it back would cut it in two.
void requireSingleLineValue(std::string_view key, std::string_view value);

// Edits dotenv text in place: the first assignment line of each upserted key becomes KEY=value (the last
// variable of a key wins) with that line's own ending and "export " prefix, unless the line already reads as
// that value, which keeps it byte for byte; its later lines and the lines of removed keys go, and upserted
// keys without a line are appended in list order, each ended by LF. Every other line, every other ending and
// a leading byte-order mark stay byte for byte, and so do the lines of multi-line values, which are never
// taken for a key's line; keys appended to a text whose last quote never closes go in front of that value,
// where readers still see them. A key both upserted and removed is upserted.
// A U+FEFF that starts a later line is text of that line: when every line before it goes, a byte-order mark
// is written in front of it, so that it still reads as text.
// Throws QuorvelError::invalidRequest before producing anything when a value to write holds a line break.
std::string patch(std::string_view text, const std::vector<EnvVariable>& upserting,
                  const std::set<std::string>& removingKeys);

} // namespace DotenvCodec

namespace DotenvKeyValidator {

// Throws QuorvelError::invalidRequest unless the key starts with a letter or "_" and holds only letters,
// marks, numbers and "_", without padding.
void validate(std::string_view key);

inline constexpr std::string_view emptyOrPaddedMessage =
    "Environment variable keys cannot be empty or padded with whitespace.";
inline constexpr std::string_view badCharactersMessage =
    "Environment variable keys must start with a letter or underscore and contain only letters, numbers, and "
    "underscores.";

} // namespace DotenvKeyValidator

} // namespace quorvel
