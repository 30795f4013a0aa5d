#pragma once

#include "model/EnvVariable.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace DotenvCodec {

// The conventional name of a project's dotenv file.
inline constexpr std::string_view projectFileName = ".env";

// The non-empty pieces of the text between line breaks (LF, VT, FF, CR, NEL, U+2028, U+2029; CR LF is one
// break). A UTF-8 byte-order mark at the start is skipped. The pieces point into `text`.
std::vector<std::string_view> splitDotenvLines(std::string_view text);

// Turns line pieces into variables, skipping blank lines, comments and lines without a key. Every variable
// gets a new id, `scope` and the current time. Keys are not validated; duplicates are all kept.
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
