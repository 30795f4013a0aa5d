#include "core/dotenv/DotenvCodec.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <unicode/uchar.h>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Removes one pair of matching surrounding quotes; inside double quotes, \" reads back as ".
std::string stripQuotes(std::string_view value) {
    if (value.size() < 2 || value.front() != value.back() || (value.front() != '"' && value.front() != '\''))
        return std::string(value);
    const char quote = value.front();
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (quote == '\'')
        return std::string(inner);
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"')
            continue; // the writer's escape; the quote itself follows
        out.push_back(inner[i]);
    }
    return out;
}

// The length of the line break that starts at `i`, 0 when none does. Byte by byte, this finds the same breaks
// as decoding scalars would: the lead bytes C2 and E2 never continue another sequence.
std::size_t lineBreakLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x0A && c <= 0x0C)
        return 1;
    if (c == 0x0D)
        return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    if (c == 0xC2)
        return i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85 ? 2 : 0;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(s[i + 2]);
        return last == 0xA8 || last == 0xA9 ? 3 : 0;
    }
    return 0;
}

} // namespace

std::vector<DotenvCodec::PhysicalLine> DotenvCodec::splitPhysicalLines(std::string_view source) {
    std::vector<PhysicalLine> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < source.size()) {
        // Most bytes cannot start a break; only those below go through the full test.
        const auto c = static_cast<unsigned char>(source[i]);
        const std::size_t length = c > 0x0D && c != 0xC2 && c != 0xE2 ? 0 : lineBreakLength(source, i);
        if (length == 0) {
            ++i;
            continue;
        }
        lines.push_back({source.substr(start, i - start), source.substr(i, length)});
        i += length;
        start = i;
    }
    lines.push_back({source.substr(start), {}});
    return lines;
}

std::vector<std::string_view> DotenvCodec::splitDotenvLines(std::string_view source) {
    if (source.starts_with(byteOrderMark))
        source.remove_prefix(byteOrderMark.size());
    std::vector<std::string_view> lines;
    for (const auto& line : splitPhysicalLines(source))
        if (!line.text.empty())
            lines.push_back(line.text);
    return lines;
}

std::optional<DotenvCodec::LineParts> DotenvCodec::splitLine(std::string_view line) {
    line = text::trimHorizontalWhitespace(line);
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    if (line.starts_with("export "))
        line = text::trimHorizontalWhitespace(line.substr(7));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return LineParts{false, line, {}};
    return LineParts{true, line.substr(0, equals), line.substr(equals + 1)};
}

std::string DotenvCodec::readValue(std::string_view valueText) {
    return stripQuotes(text::trimHorizontalWhitespace(valueText));
}

std::optional<std::string_view> DotenvCodec::assignmentKey(std::string_view line) {
    const auto parts = splitLine(line);
    if (!parts || !parts->hasEquals)
        return std::nullopt;
    const std::string_view key = text::trimHorizontalWhitespace(parts->keyText);
    if (key.empty())
        return std::nullopt;
    return key;
}

bool DotenvCodec::parseAssignment(std::string_view line, Assignment& out) {
    const auto parts = splitLine(line);
    if (!parts || !parts->hasEquals)
        return false;
    out.key = text::trimHorizontalWhitespace(parts->keyText);
    out.value = readValue(parts->valueText);
    return !out.key.empty();
}

std::vector<EnvVariable> DotenvCodec::parseDotenvLines(const std::vector<std::string_view>& lines,
                                                       std::string_view scope) {
    std::vector<EnvVariable> variables;
    for (const auto line : lines) {
        Assignment assignment;
        if (!parseAssignment(line, assignment))
            continue;
        variables.push_back({Uuid::random(), std::string(assignment.key), std::move(assignment.value),
                             std::string(scope), currentDate()});
    }
    return variables;
}

std::vector<EnvVariable> DotenvCodec::parse(std::string_view source, std::string_view scope) {
    return parseDotenvLines(splitDotenvLines(source), scope);
}

std::string DotenvCodec::quoteIfNeeded(std::string_view value) {
    bool needsQuotes = false;
    for (std::size_t i = 0; i < value.size() && !needsQuotes;) {
        const char32_t c = text::decodeScalar(value, i);
        needsQuotes = c == U'#' || c == U'"' || c == U'\'' || text::hasWhiteSpaceProperty(c);
    }
    if (!needsQuotes)
        return std::string(value);
    std::string out;
    out.reserve(value.size() + 4);
    out.push_back('"');
    for (const char c : value) {
        if (c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string DotenvCodec::render(const std::vector<EnvVariable>& variables) {
    std::vector<const EnvVariable*> sorted;
    sorted.reserve(variables.size());
    for (const auto& variable : variables)
        sorted.push_back(&variable);
    std::stable_sort(sorted.begin(), sorted.end(), [](const EnvVariable* a, const EnvVariable* b) {
        return text::canonicalLess(a->key, b->key);
    });
    std::string out;
    for (const EnvVariable* variable : sorted) {
        out += variable->key;
        out += '=';
        out += quoteIfNeeded(variable->value);
        out += '\n';
    }
    return out;
}

void DotenvCodec::requireSingleLineValue(std::string_view key, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
        if (lineBreakLength(value, i) != 0)
            throw QuorvelError::invalidRequest(
                "The value of " + std::string(key) +
                " contains a line break and cannot be written to a .env file.");
}

std::string DotenvCodec::patch(std::string_view source, const std::vector<EnvVariable>& upserting,
                               const std::set<std::string>& removingKeys) {
    struct Replacement {
        const EnvVariable* variable; // the last one of its key
        bool written = false;
    };
    // Keys match by canonical equivalence, so the tables hold NFC forms.
    std::vector<Replacement> replacements; // in the order of each key's first appearance
    std::unordered_map<std::string, std::size_t> replacementOf;
    for (const auto& variable : upserting) {
        const auto [it, added] = replacementOf.try_emplace(text::toNfc(variable.key), replacements.size());
        if (added)
            replacements.push_back({&variable});
        else
            replacements[it->second].variable = &variable;
    }
    std::unordered_set<std::string> removed;
    for (const auto& key : removingKeys)
        removed.insert(text::toNfc(key));
    if (replacements.empty() && removed.empty())
        return std::string(source);
    for (const auto& replacement : replacements)
        requireSingleLineValue(replacement.variable->key, replacement.variable->value);

    const auto appendReplacement = [](std::string& out, const EnvVariable& variable) {
        out += variable.key;
        out += '=';
        out += quoteIfNeeded(variable.value);
    };

    std::string out;
    out.reserve(source.size() + 64 * replacements.size());
    if (source.starts_with(byteOrderMark)) {
        out += byteOrderMark; // kept, but no part of the first line's key
        source.remove_prefix(byteOrderMark.size());
    }
    const std::size_t bodyStart = out.size();
    for (const auto& line : splitPhysicalLines(source)) {
        const auto key = assignmentKey(line.text);
        if (key) {
            const std::string canonicalKey = text::toNfc(*key);
            if (const auto it = replacementOf.find(canonicalKey); it != replacementOf.end()) {
                Replacement& replacement = replacements[it->second];
                if (!replacement.written) {
                    appendReplacement(out, *replacement.variable);
                    out += line.ending;
                    replacement.written = true;
                }
                continue;
            }
            if (removed.contains(canonicalKey))
                continue;
        }
        out += line.text;
        out += line.ending;
    }

    bool separated = out.size() == bodyStart;
    for (const auto& replacement : replacements) {
        if (replacement.written)
            continue;
        if (!separated)
            out += '\n'; // also after a line that already ends with a break
        separated = true;
        appendReplacement(out, *replacement.variable);
        out += '\n';
    }
    return out;
}

void DotenvKeyValidator::validate(std::string_view key) {
    if (key.empty() || text::trimWhitespaceAndNewlines(key).size() != key.size())
        throw QuorvelError::invalidRequest(std::string(emptyOrPaddedMessage));
    bool first = true;
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<UChar32>(text::decodeScalar(key, i));
        const auto category = U_GET_GC_MASK(c);
        const bool letter = c == U'_' || (category & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
        const bool number = (category & U_GC_N_MASK) != 0;
        if (first ? !letter : !(letter || number))
            throw QuorvelError::invalidRequest(std::string(badCharactersMessage));
        first = false;
    }
}

} // namespace quorvel
