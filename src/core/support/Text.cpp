/*
 * Classifies, decodes, encodes, trims, normalises, counts and collates UTF-8 text, taking a
 * byte-level ASCII path before handing anything else to ICU. decodeScalar checks each sequence
 * with isValidUtf8, and trimScalars uses it for every non-ASCII scalar at either end; the trims
 * return views into their input, so the input must outlive them. toNfc underlies canonicallyEqual
 * and compareCanonical. compareInFileManagerOrder and fileManagerSortKey share one lazily built
 * collator per thread, and characterCount keeps its own break iterator per thread. Missing ICU
 * data makes the first use that needs it throw runtime_error.
 */
#include "core/support/Text.hpp"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace quorvel::text {

namespace {

// Fetches ICU's shared NFC normaliser on each call; it is not owned here, and a failure to load it
// throws rather than yielding a null reference.
const icu::Normalizer2& nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || instance == nullptr)
        throw std::runtime_error("Unicode normalisation data is not available.");
    return *instance;
}

} // namespace

bool isAscii(std::string_view s) {
    // No early exit, so that the loop vectorises.
    unsigned char any = 0;
    for (const char c : s)
        any |= static_cast<unsigned char>(c);
    // Any byte with bit 7 set leaves bit 7 set in the OR: "a\xC3" gives 0xE3, which is not ASCII.
    // An empty string gives 0, which counts as ASCII.
    return any < 0x80;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t minimum;
        char32_t scalar;
        // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of two, three and four bytes;
        // a stray continuation byte (10xxxxxx) or 0xF8..0xFF fails here. 0xC0 and 0xC1 pass this
        // test and are rejected by the minimum below.
        if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, scalar = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, scalar = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, scalar = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is ill-formed.
        if (i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            scalar = scalar << 6 | (next & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF (F4 90 80
        // 80 gives 0x110000) and UTF-16 surrogates (ED A0 80 gives 0xD800).
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Precondition: offset < s.size(); s[offset] is read unchecked.
char32_t decodeScalar(std::string_view s, std::size_t& offset) {
    const auto c = static_cast<unsigned char>(s[offset]);
    if (c < 0x80) {
        ++offset;
        return c;
    }
    std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Validating exactly this one sequence makes overlongs, surrogates and bad continuation bytes
    // read as U+FFFD. Advancing a single byte lets the next call resynchronise, so "\xE2\x82" at
    // the end yields two U+FFFD.
    if (length == 0 || offset + length > s.size() || !isValidUtf8(s.substr(offset, length))) {
        ++offset;
        return 0xFFFD;
    }
    char32_t scalar = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        scalar = scalar << 6 | (static_cast<unsigned char>(s[offset + k]) & 0x3F);
    offset += length;
    return scalar;
}

// Picks the UTF-8 length from the scalar's range. For example, U+20AC is below 0x10000, so it is
// written as E2 82 AC.
void appendScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// In ASCII only TAB and space count, so LF and CR do not. Other scalars count by the Zs category,
// such as U+00A0 or U+3000.
bool isHorizontalWhitespace(char32_t c) {
    if (c == U'\t' || c == U' ')
        return true;
    if (c < 0x80)
        return false;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrNewline(char32_t c) {
    return isHorizontalWhitespace(c) || isLineBreak(c);
}

// ASCII is decided by hand (TAB through CR, and space); everything else goes by ICU's White_Space
// property.
bool hasWhiteSpaceProperty(char32_t c) {
    if (c < 0x80)
        return (c >= 0x09 && c <= 0x0D) || c == U' ';
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

namespace {

// ASCII bytes are decided by `trimAscii` without decoding; only other scalars go through `shouldTrim`.
template <typename AsciiPredicate, typename Predicate>
std::string_view trimScalars(std::string_view s, AsciiPredicate trimAscii, Predicate shouldTrim) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto c = static_cast<unsigned char>(s[begin]);
        if (c < 0x80) {
            // An ASCII byte is a whole scalar, so it is decided without decoding.
            if (!trimAscii(c))
                break;
            ++begin;
            continue;
        }
        std::size_t next = begin;
        // Ill-formed bytes decode as U+FFFD, which neither trim predicate accepts, so trimming
        // stops there.
        if (!shouldTrim(decodeScalar(s, next)))
            break;
        begin = next;
    }
    std::size_t end = s.size();
    // Stopping at begin keeps the backward scan off what the forward scan already trimmed; an
    // all-trimmed text leaves begin at the end and skips this loop.
    while (end > begin) {
        const auto c = static_cast<unsigned char>(s[end - 1]);
        if (c < 0x80) {
            if (!trimAscii(c))
                break;
            --end;
            continue;
        }
        // Step back to the start of the last scalar.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        std::size_t probe = start;
        // The decoded scalar must end exactly at end. Otherwise, for example with an ill-formed
        // tail, the bytes stay rather than being partly trimmed. For a trailing U+3000 (E3 80 80),
        // start walks back to E3, decoding reaches end, and all three bytes go.
        if (!shouldTrim(decodeScalar(s, probe)) || probe != end)
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

} // namespace

std::string_view trimHorizontalWhitespace(std::string_view s) {
    return trimScalars(
        s, [](unsigned char c) { return c == '\t' || c == ' '; }, isHorizontalWhitespace);
}

// The ASCII set (TAB, space, LF through CR) matches what isWhitespaceOrNewline accepts below 0x80,
// so both paths agree.
std::string_view trimWhitespaceAndNewlines(std::string_view s) {
    return trimScalars(
        s, [](unsigned char c) { return c == '\t' || c == ' ' || (c >= 0x0A && c <= 0x0D); },
        isWhitespaceOrNewline);
}

// ASCII is already NFC, and text that ICU reports as normalised is copied without being rewritten.
std::string toNfc(std::string_view s) {
    if (isAscii(s))
        return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const auto& normalizer = nfc();
    if (normalizer.isNormalizedUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), status) &&
        U_SUCCESS(status))
        return std::string(s);
    // The check above may have left a failure in status, and ICU calls do nothing when they are
    // given a failed status.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer.normalizeUTF8(0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr,
                             status);
    // If normalisation fails, the text comes back as given.
    if (U_FAILURE(status))
        return std::string(s);
    return out;
}

// ASCII is its own NFC form, so two different ASCII texts are never equal. Otherwise U+00E9 and
// "e" followed by U+0301 both normalise to C3 A9 and match.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return toNfc(a) == toNfc(b);
}

int compareCanonical(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code-point order.
    if (isAscii(a) && isAscii(b))
        return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    const std::string na = toNfc(a);
    const std::string nb = toNfc(b);
    return na.compare(nb) < 0 ? -1 : na == nb ? 0 : 1;
}

// For ASCII, bytes minus CR LF pairs: "a\r\nb" is 4 bytes with one pair, so 3; "\r\r\n" gives 2.
std::size_t characterCount(std::string_view s) {
    if (isAscii(s)) {
        // CR LF is one character.
        std::size_t count = s.size();
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == '\r' && s[i + 1] == '\n')
                --count;
        return count;
    }
    // Built once per thread, so concurrent callers never share the iterator's text; missing break
    // data throws on first use.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            throw std::runtime_error("Unicode break data is not available.");
        return it;
    }();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    iterator->setText(utext, status);
    std::size_t count = 0;
    // Each next() returns the end of one grapheme cluster, so counting the boundaries until DONE
    // counts clusters.
    for (auto pos = iterator->next(); pos != icu::BreakIterator::DONE; pos = iterator->next())
        ++count;
    utext_close(utext);
    return count;
}

namespace {

// One collator per thread, built on first use from the default locale. An empty name, "c",
// "en_US_POSIX" or any name starting with "C" falls back to the root collation. Secondary strength
// ignores case but keeps accents, and numeric collation puts "file2" before "file10".
icu::Collator& fileManagerCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::getDefault();
        const std::string name = locale.getName();
        if (name.empty() || name == "c" || name == "en_US_POSIX" || name.rfind("C", 0) == 0)
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !c)
            throw std::runtime_error("Unicode collation data is not available.");
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return c;
    }();
    return *collator;
}

} // namespace

int compareInFileManagerOrder(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const auto result =
        fileManagerCollator().compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                          icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string fileManagerSortKey(std::string_view s) {
    const auto unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    auto& collator = fileManagerCollator();
    // Starts with a 64-byte buffer. getSortKey returns the length it needs, zero byte included, so
    // a longer key is fetched again at that size.
    std::string key(64, '\0');
    auto length = collator.getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                                      static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = collator.getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                                     static_cast<int32_t>(key.size()));
    }
    // A zero length means the collator produced no key.
    if (length <= 0)
        throw std::runtime_error("Unicode collation data is not available.");
    // The key ends in a zero byte, which orders nothing.
    key.resize(static_cast<std::size_t>(length) - 1);
    return key;
}

} // namespace quorvel::text
