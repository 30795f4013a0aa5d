#include "core/dotenv/DotenvReader.hpp"

#include "core/support/Text.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

// Removes one pair of matching surrounding quotes; inside double quotes, \" reads back as ".
std::string stripQuotes(std::string_view value) {
    if (value.size() < 2 || value.front() != value.back() || (value.front() != '"' && value.front() != '\''))
        return std::string(value);
    const char quote = value.front();
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (quote == '\'')
        return std::string(inner);
    // Only the writer's escape \" is read back; the text between escapes is copied as it stands.
    std::string out;
    out.reserve(inner.size());
    std::string_view rest = inner;
    for (std::size_t escape; (escape = rest.find("\\\"")) != std::string_view::npos;) {
        out.append(rest.substr(0, escape)).push_back('"');
        rest.remove_prefix(escape + 2);
    }
    out += rest;
    return out;
}

// The bytes that can start a line break; every other byte is skipped with one look-up.
constexpr std::array<bool, 256> breakLeadBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned c = 0x0A; c <= 0x0D; ++c)
        table[c] = true;
    table[0xC2] = table[0xE2] = true;
    return table;
}();

// Sixteen bytes at a time, so that a line costs a few instructions per block instead of a look-up per byte.
using ByteBlock = unsigned char __attribute__((vector_size(16)));

ByteBlock loadBlock(const char* p) {
    ByteBlock bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// 0xFF in the lanes that hold LF, VT, FF or CR, else 0.
ByteBlock asciiBreakLanes(ByteBlock bytes) {
    return reinterpret_cast<ByteBlock>(bytes - 0x0A <= 0x0D - 0x0A);
}

// Whether one of the 16 bytes at `p` is in breakLeadBytes.
bool blockHasBreakLead(const char* p) {
    const ByteBlock bytes = loadBlock(p);
    const ByteBlock hits = asciiBreakLanes(bytes) | reinterpret_cast<ByteBlock>(bytes == 0xC2) |
                           reinterpret_cast<ByteBlock>(bytes == 0xE2);
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

bool isAsciiBreak(char c) {
    return static_cast<unsigned char>(c) - 0x0Au <= 0x0Du - 0x0Au;
}

// The first `quote` at or after `from` that closes a quoted value: one that an odd run of backslashes
// escapes does not, as the common dotenv readers agree. Backslashes before `from` do not count.
std::size_t closingQuote(std::string_view text, char quote, std::size_t from) {
    for (std::size_t i = from; (i = text.find(quote, i)) != std::string_view::npos; ++i) {
        std::size_t backslashes = 0;
        while (i - backslashes > from && text[i - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string_view DotenvReader::withoutByteOrderMark(std::string_view source) {
    if (source.starts_with(byteOrderMark))
        source.remove_prefix(byteOrderMark.size());
    return source;
}

// Byte by byte, this finds the same breaks as decoding scalars would: the lead bytes C2 and E2 never continue
// another sequence.
std::size_t DotenvReader::lineBreakLength(std::string_view s, std::size_t i) {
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

std::size_t DotenvReader::nextBreakLead(std::string_view s, std::size_t i) {
    while (i + sizeof(ByteBlock) <= s.size() && !blockHasBreakLead(s.data() + i))
        i += sizeof(ByteBlock);
    while (i < s.size() && !breakLeadBytes[static_cast<unsigned char>(s[i])])
        ++i;
    return i;
}

std::size_t DotenvReader::lineCountBound(std::string_view source) {
    std::size_t breaks = 0;
    std::size_t i = 0;
    // Each lane counts the breaks of up to 255 blocks before the lanes are added up.
    constexpr std::size_t blocksPerSum = 255;
    while (i + blocksPerSum * sizeof(ByteBlock) <= source.size()) {
        ByteBlock lanes{};
        for (std::size_t block = 0; block < blocksPerSum; ++block, i += sizeof(ByteBlock))
            lanes -= asciiBreakLanes(loadBlock(source.data() + i));
        for (std::size_t lane = 0; lane < sizeof(ByteBlock); ++lane)
            breaks += lanes[lane];
    }
    for (; i < source.size(); ++i)
        breaks += isAsciiBreak(source[i]) ? 1 : 0;
    return breaks + 1;
}

std::vector<std::string_view> DotenvReader::splitDotenvLines(std::string_view source) {
    std::vector<std::string_view> lines;
    forEachPhysicalLine(withoutByteOrderMark(source), [&](std::string_view text, std::string_view) {
        if (!text.empty())
            lines.push_back(text);
    });
    return lines;
}

std::vector<EnvVariable> DotenvReader::parseDotenvLines(const std::vector<std::string_view>& lines,
                                                        std::string_view scope) {
    std::vector<EnvVariable> variables;
    variables.reserve(lines.size());
    const std::string scopeText(scope);
    const Date now = currentDate();
    Assignment assignment;
    for (const auto line : lines)
        if (parseAssignment(line, assignment))
            variables.push_back(
                {Uuid::random(), std::string(assignment.key), std::move(assignment.value), scopeText, now});
    return variables;
}

std::optional<DotenvReader::LineParts> DotenvReader::splitLine(std::string_view line) {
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

std::string DotenvReader::readValue(std::string_view valueText) {
    return stripQuotes(text::trimHorizontalWhitespace(valueText));
}

std::optional<std::string_view> DotenvReader::assignmentKey(std::string_view line) {
    const auto parts = splitLine(line);
    if (!parts || !parts->hasEquals)
        return std::nullopt;
    const std::string_view key = text::trimHorizontalWhitespace(parts->keyText);
    if (key.empty())
        return std::nullopt;
    return key;
}

bool DotenvReader::parseAssignment(std::string_view line, Assignment& out) {
    const auto parts = splitLine(line);
    if (!parts || !parts->hasEquals)
        return false;
    out.key = text::trimHorizontalWhitespace(parts->keyText);
    if (out.key.empty())
        return false;
    out.value = readValue(parts->valueText);
    return true;
}

DotenvReader::MultiLineValueTracker::Role DotenvReader::MultiLineValueTracker::next(std::string_view line) {
    if (quote_ != '\0') {
        if (closingQuote(line, quote_, 0) != std::string_view::npos)
            quote_ = '\0';
        return Role::inside;
    }
    const auto parts = splitLine(line);
    if (!parts || !parts->hasEquals)
        return Role::outside;
    const std::string_view key = text::trimHorizontalWhitespace(parts->keyText);
    const std::string_view value = text::trimHorizontalWhitespace(parts->valueText);
    if (key.empty() || value.empty() || (value.front() != '"' && value.front() != '\'') ||
        closingQuote(value, value.front(), 1) != std::string_view::npos)
        return Role::outside;
    quote_ = value.front();
    openedKey_ = key;
    return Role::opening;
}

std::vector<MultiLineValue> DotenvReader::findMultiLineValues(std::string_view source) {
    std::vector<MultiLineValue> found;
    // Most texts hold no quote at all.
    if (source.find_first_of("\"'") == std::string_view::npos)
        return found;
    MultiLineValueTracker tracker;
    std::size_t number = 0;
    forEachPhysicalLine(withoutByteOrderMark(source), [&](std::string_view line, std::string_view) {
        ++number;
        switch (tracker.next(line)) {
        case MultiLineValueTracker::Role::opening:
            found.push_back({std::string(tracker.openedKey()), number, number});
            break;
        case MultiLineValueTracker::Role::inside:
            found.back().lastLineNumber = number;
            break;
        case MultiLineValueTracker::Role::outside:
            break;
        }
    });
    return found;
}

} // namespace quorvel
