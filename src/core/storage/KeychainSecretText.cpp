#include "core/storage/KeychainSecretText.hpp"

#include "core/support/WipedString.hpp"

#include <cstring>

namespace quorvel::KeychainSecretText {

namespace {

// Calls `inString(c)` for each character inside a string (escapes included) and `outside(c)` for every
// other one.
template <typename InString, typename Outside>
void walk(const std::string& document, InString inString, Outside outside) {
    bool quoted = false;
    bool escaped = false;
    for (const char c : document) {
        if (!quoted) {
            quoted = c == '"';
            outside(c);
            continue;
        }
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            quoted = false;
        if (quoted || c != '"')
            inString(c);
        else
            outside(c);
    }
}

} // namespace

std::string encode(std::string document) {
    std::size_t braces = 0;
    walk(
        document, [&](char c) { braces += c == '{' || c == '}'; }, [](char) {});
    if (braces == 0)
        return document;
    // Sized once, so that no growing buffer leaves parts of the secret behind in freed memory.
    std::string out(document.size() + braces * (std::strlen("\\u007b") - 1), '\0');
    std::size_t at = 0;
    const auto put = [&](char c) { out[at++] = c; };
    walk(
        document,
        [&](char c) {
            if (c != '{' && c != '}') {
                put(c);
                return;
            }
            for (const char e : std::string_view(c == '{' ? "\\u007b" : "\\u007d"))
                put(e);
        },
        put);
    wipe(document);
    return out;
}

} // namespace quorvel::KeychainSecretText
