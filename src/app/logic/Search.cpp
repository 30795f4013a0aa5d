/*
 * Normalises search text. fold lower-cases with a fast ASCII path, or with ICU NFC and the root
 * lower case otherwise; query trims, then folds; tokens walks Unicode scalars to split a filter
 * into folded terms.
 */
#include "app/logic/Search.hpp"

#include "core/support/Text.hpp"

#include <stdexcept>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quorvel::search {

namespace {

bool isSeparator(char32_t c) {
    return c == U',' || c == U' ' || c == U'\n' || c == U'\t';
}

} // namespace

std::string fold(std::string_view text) {
    // ASCII is its own NFC form and the root lower case of ASCII is ASCII: most keys never reach ICU.
    std::string folded(text);
    bool ascii = true;
    for (char& c : folded) {
        // On the first non-ASCII byte the partly lowered copy is dropped, and the ICU path starts
        // again from the original text.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii)
        return folded;
    const std::string nfc = text::toNfc(text);
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(nfc.data(), int32_t(nfc.size())));
    unicode.toLower(icu::Locale::getRoot());
    folded.clear();
    unicode.toUTF8String(folded);
    return folded;
}

std::string query(std::string_view typed) {
    return fold(text::trimWhitespaceAndNewlines(typed));
}

std::vector<std::string> tokens(std::string_view typed) {
    std::vector<std::string> result;
    std::size_t pieceStart = 0;
    std::size_t offset = 0;
    const auto takePiece = [&](std::size_t end) {
        // Adjacent separators leave an empty range, which this test skips before any folding.
        if (end > pieceStart) {
            std::string term = query(typed.substr(pieceStart, end - pieceStart));
            if (!term.empty())
                result.push_back(std::move(term));
        }
    };
    while (offset < typed.size()) {
        const std::size_t scalarStart = offset;
        // decodeScalar moves offset past one whole scalar, so separators match whole characters
        // and a multibyte character is never split.
        const char32_t scalar = text::decodeScalar(typed, offset);
        if (isSeparator(scalar)) {
            takePiece(scalarStart);
            pieceStart = offset;
        }
    }
    // The text after the last separator: "a, b" gives the ranges "a", empty and "b", which yield
    // ["a", "b"].
    takePiece(typed.size());
    return result;
}

} // namespace quorvel::search
