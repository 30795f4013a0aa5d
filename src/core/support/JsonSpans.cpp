/*
 * Finds where JSON values lie in text by following brackets, quotes and commas only, with no tree
 * and no recursion. value finds the one value after any white space: a string through stringEnd, a
 * scalar up to the next delimiter, or an array or object by a stack of open brackets that also
 * records the deepest nesting. elements and members hand a container's span to walk, which splits
 * it at commas and requires each entry, found again by value, to end before the closing bracket.
 * named and minified work on spans found this way.
 */
#include "core/support/JsonSpans.hpp"

#include <cstring>
#include <nlohmann/json.hpp>

namespace quorvel::jsonspans {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// From the opening quote to just past the closing one; nothing when the text ends first.
std::optional<std::size_t> stringEnd(std::string_view text, std::size_t quote) {
    // The search starts after the opening quote, so that quote is never taken as the closing one.
    std::size_t at = quote + 1;
    for (;;) {
        const void* found = at < text.size() ? std::memchr(text.data() + at, '"', text.size() - at) : nullptr;
        if (found == nullptr)
            return std::nullopt;
        const auto close = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        // Escaped when an odd run of backslashes stands before it.
        std::size_t backslashes = 0;
        // The count stops at the first byte inside the string. For "a\"b": the quote at 3 has one
        // backslash before it and is skipped, the one at 5 has none, so the result is 6.
        while (close - backslashes > quote + 1 && text[close - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return close + 1;
        at = close + 1;
    }
}

// A colon ends a scalar too, so a bare name before ':' is cut off there and then refused by
// members.
bool endsScalar(char c) {
    return isSpace(c) || c == ',' || c == ']' || c == '}' || c == ':';
}

} // namespace

std::optional<Span> value(std::string_view text, std::size_t from) {
    const std::size_t begin = skipSpace(text, from);
    if (begin >= text.size())
        return std::nullopt;
    const char first = text[begin];
    if (first == '"') {
        const auto end = stringEnd(text, begin);
        return end ? std::optional<Span>({begin, *end, 0}) : std::nullopt;
    }
    if (first != '[' && first != '{') {
        std::size_t end = begin;
        // The scalar is not checked to be a valid literal: "tru]" gives a span over "tru". A
        // delimiter at once gives an empty run, which is refused.
        while (end < text.size() && !endsScalar(text[end]) && text[end] != '"' && text[end] != '[' &&
               text[end] != '{')
            ++end;
        return end > begin ? std::optional<Span>({begin, end, 0}) : std::nullopt;
    }
    // The brackets still open: on the heap, one byte each, never on the call stack.
    std::vector<char> open;
    // For [{"a":[1]}] this reaches 3.
    std::size_t deepest = 0;
    for (std::size_t at = begin; at < text.size();) {
        const char c = text[at];
        // Strings are passed over whole, so brackets inside them are never counted.
        if (c == '"') {
            const auto end = stringEnd(text, at);
            if (!end)
                return std::nullopt;
            at = *end;
            continue;
        }
        if (c == '[' || c == '{') {
            open.push_back(c);
            deepest = std::max(deepest, open.size());
        } else if (c == ']' || c == '}') {
            // A closer with nothing open, or of the other kind, makes the text not a value.
            if (open.empty() || open.back() != (c == ']' ? '[' : '{'))
                return std::nullopt;
            open.pop_back();
            if (open.empty())
                return Span{begin, at + 1, deepest};
        }
        ++at;
    }
    // The text ended with brackets still open.
    return std::nullopt;
}

namespace {

// Walks the values inside the array or object that `of` spans; `entry` gets each one's first byte and
// returns where the entry ends, or nothing when it is not one.
template <typename Entry> bool walk(std::string_view text, Span of, char open, Entry&& entry) {
    // Two bytes at least, so that of.end - 1 is the closing bracket's position.
    if (of.size() < 2 || text[of.begin] != open)
        return false;
    std::size_t at = skipSpace(text, of.begin + 1);
    if (at == of.end - 1)
        return true;
    for (;;) {
        const auto end = entry(at);
        if (!end)
            return false;
        at = skipSpace(text, *end);
        if (at == of.end - 1)
            return true;
        // A trailing comma, as in [1,], fails on the next call to entry, since a closing bracket
        // starts no value.
        if (at >= of.end || text[at] != ',')
            return false;
        ++at;
    }
}

} // namespace

std::optional<std::vector<Span>> elements(std::string_view text, Span of) {
    std::vector<Span> out;
    const bool ok = walk(text, of, '[', [&](std::size_t at) -> std::optional<std::size_t> {
        const auto element = value(text, at);
        // An element that runs to or past the closing bracket lies outside the container.
        if (!element || element->end >= of.end)
            return std::nullopt;
        out.push_back(*element);
        return element->end;
    });
    return ok ? std::optional(std::move(out)) : std::nullopt;
}

std::optional<std::vector<Member>> members(std::string_view text, Span of) {
    std::vector<Member> out;
    const bool ok = walk(text, of, '{', [&](std::size_t at) -> std::optional<std::size_t> {
        const auto name = value(text, at);
        // A member's name must be a string.
        if (!name || text[name->begin] != '"')
            return std::nullopt;
        const std::size_t colon = skipSpace(text, name->end);
        if (colon >= of.end || text[colon] != ':')
            return std::nullopt;
        const auto member = value(text, colon + 1);
        if (!member || member->end >= of.end)
            return std::nullopt;
        out.push_back({*name, *member});
        return member->end;
    });
    return ok ? std::optional(std::move(out)) : std::nullopt;
}

bool named(std::string_view text, const Member& member, std::string_view name) {
    const std::string_view quoted = member.name.of(text);
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    if (inner.find('\\') == std::string_view::npos)
        return inner == name;
    // Written with escapes: read as the JSON string it is.
    try {
        // The parse fails on a bad escape, and the name then counts as not matching.
        return nlohmann::json::parse(quoted).get_ref<const std::string&>() == name;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

std::string minified(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t at = 0; at < value.size();) {
        if (value[at] == '"') {
            // An unterminated string is copied through to the end.
            const std::size_t end = stringEnd(value, at).value_or(value.size());
            out.append(value.substr(at, end - at));
            at = end;
            continue;
        }
        if (!isSpace(value[at]))
            out.push_back(value[at]);
        ++at;
    }
    return out;
}

} // namespace quorvel::jsonspans
