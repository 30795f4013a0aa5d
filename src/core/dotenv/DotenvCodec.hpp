#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/model/MultiLineValue.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace DotenvCodec {

// The conventional name of a project's dotenv file.
inline constexpr std::string_view projectFileName = ".env";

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

// The variables of the text's assignment lines in line order (a byte-order mark at the start skipped); blank
// lines, comments and lines without a key give none. Every variable gets a new id, `scope` and the current
// time (read once per call). Keys are not validated; duplicates are all kept.
std::vector<EnvVariable> parse(std::string_view text, std::string_view scope);

// The variables sorted by key (stable), one KEY=value line each, every line ended by LF.
// Callers that hand the text out first refuse what requireWritableValue refuses.
std::string render(const std::vector<EnvVariable>& variables);

// The value part of a written line, in a form this reader, python-dotenv and npm dotenv all read back as the
// value: bare when it holds no white space, "#", quote or backtick; else in double quotes when it holds no
// double quote, no backslash and no "${" (which python-dotenv expands there); else in single quotes when it
// holds no single quote, no two backslashes together and does not end with one; else in double quotes when
// it holds no double quote, no backslash before one of \'"abfnrtv and does not end with one; else bare when
// it holds no "#", starts with no quote or white space, ends with no white space, and a backtick that starts
// it is followed by another one, not after a backslash, and does not end it. A value with none of these forms
// comes back as it is; requireWritableValue refuses it.
std::string quoteIfNeeded(std::string_view value);

// What an import reads from a file or text: the variables of parse(), less those read from the lines of a
// multi-line value, and those values.
struct SingleLineParse {
    std::vector<EnvVariable> variables;
    std::vector<MultiLineValue> multiLineValues;
};
SingleLineParse parseSingleLineValues(std::string_view text, std::string_view scope);

// The sentence that says a multi-line value was not imported; it names the key, never the value.
std::string multiLineValueMessage(std::string_view key);

// Throws QuorvelError::invalidRequest when the value cannot be written so that every reader reads it back the
// same: it holds a line break (a dotenv file cannot keep it on one line, and reading it back would cut it in
// two), or it has none of the forms of quoteIfNeeded. The sentence names the key, never the value.
void requireWritableValue(std::string_view key, std::string_view value);
// Whether requireWritableValue lets the value through.
bool isWritableValue(std::string_view value);

// Edits dotenv text in place. An upserted key (the last variable of a key wins) whose last line already
// reads as the value keeps every line byte for byte. Otherwise its first assignment line becomes KEY=value
// with that line's own ending and "export " prefix, unless it already reads as that value, which keeps it
// byte for byte, and its later lines go. The lines of removed keys go, and upserted keys without a line are
// appended in list order, each ended by LF. Every other line, every other ending and
// a leading byte-order mark stay byte for byte, and so do the lines of multi-line values, which are never
// taken for a key's line; keys appended to a text whose last quote never closes go in front of that value,
// where readers still see them. A key both upserted and removed is upserted.
// A U+FEFF that starts a later line is text of that line: when every line before it goes, a byte-order mark
// is written in front of it, so that it still reads as text.
// Throws QuorvelError::invalidRequest (requireWritableValue) when a value it has to write cannot be written.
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
