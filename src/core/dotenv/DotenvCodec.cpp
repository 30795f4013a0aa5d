#include "dotenv/DotenvCodec.hpp"

#include "model/QuorvelError.hpp"
#include "support/Text.hpp"

#include <algorithm>
#include <unicode/uchar.h>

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

} // namespace

std::vector<std::string_view> DotenvCodec::splitDotenvLines(std::string_view source) {
    if (source.starts_with(byteOrderMark))
        source.remove_prefix(byteOrderMark.size());
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t at = i;
        const auto byte = static_cast<unsigned char>(source[i]);
        if (byte < 0x80 && (byte < 0x0A || byte > 0x0D)) {
            ++i;
            continue;
        }
        const char32_t c = text::decodeScalar(source, i);
        if (!text::isLineBreak(c))
            continue;
        if (at > start)
            lines.push_back(source.substr(start, at - start));
        if (c == U'\r' && i < source.size() && source[i] == '\n')
            ++i;
        start = i;
    }
    if (start < source.size())
        lines.push_back(source.substr(start));
    return lines;
}

bool DotenvCodec::parseAssignment(std::string_view line, Assignment& out) {
    if (line.starts_with("export "))
        line.remove_prefix(7);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    out.key = text::trimHorizontalWhitespace(line.substr(0, equals));
    out.value = stripQuotes(text::trimHorizontalWhitespace(line.substr(equals + 1)));
    return !out.key.empty();
}

std::vector<EnvVariable> DotenvCodec::parseDotenvLines(const std::vector<std::string_view>& lines,
                                                       std::string_view scope) {
    std::vector<EnvVariable> variables;
    for (const auto piece : lines) {
        const std::string_view line = text::trimHorizontalWhitespace(piece);
        if (line.empty() || line.front() == '#')
            continue;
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
