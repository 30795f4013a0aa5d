#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where values lie in JSON text, found without building a tree and without recursion, so that a value nested
// any depth costs neither stack nor a copy. Only the structure is followed: the caller checks that the text
// is JSON where that matters. Text that is not gives nothing, never a read past its end.
namespace quorvel::jsonspans {

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    // How deep arrays and objects nest inside, the value's own included: 0 for a string or a number.
    std::size_t depth = 0;

    std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
    std::size_t size() const { return end - begin; }
};

struct Member {
    // The name with its quotes, as it stands in the text.
    Span name;
    Span value;
};

// The one value that starts at the first byte from `from` that is not white space.
std::optional<Span> value(std::string_view text, std::size_t from = 0);
// The elements of the array, or the members of the object, that `of` spans; nothing when it is not one.
std::optional<std::vector<Span>> elements(std::string_view text, Span of);
std::optional<std::vector<Member>> members(std::string_view text, Span of);
// Whether a member's name, read as JSON, is `name`.
bool named(std::string_view text, const Member& member, std::string_view name);
// The value without the white space between its tokens.
std::string minified(std::string_view value);

} // namespace quorvel::jsonspans
