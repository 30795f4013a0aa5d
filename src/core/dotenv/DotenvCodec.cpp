#include "core/dotenv/DotenvCodec.hpp"

#include "core/dotenv/DotenvReader.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/support/Text.hpp"
#include "core/support/WipedString.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unicode/uchar.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {

namespace {

using DotenvReader::Assignment;
using DotenvReader::byteOrderMark;
using DotenvReader::findMultiLineValues;
using DotenvReader::forEachPhysicalLine;
using DotenvReader::lineBreakLength;
using DotenvReader::lineCountBound;
using DotenvReader::MultiLineValueTracker;
using DotenvReader::nextBreakLead;
using DotenvReader::parseAssignment;
using DotenvReader::readValue;
using DotenvReader::splitLine;
using DotenvReader::withoutByteOrderMark;

constexpr std::size_t largePageSize = std::size_t{2} << 20;
// Not yet named by every C library's headers.
constexpr int madviseCollapse = 25;

// Room for `count` variables. A large buffer is sized to whole large pages and asked to be backed by them:
// where a fresh page is costly, as in many virtual machines, the faults of small pages cost more than parsing
// a large file itself. In a process on the program's large-page heap the buffer comes from that heap, which
// is advised already; elsewhere the allocator maps it on its own, and the kernel places such a mapping on a
// large-page boundary.
void reserveVariables(std::vector<EnvVariable>& variables, std::size_t count) {
    // A little less than whole large pages leaves room for the header the allocator keeps in front.
    constexpr std::size_t header = 4 * sizeof(void*);
    const std::size_t bytes = count * sizeof(EnvVariable) + header;
    if (bytes < largePageSize) {
        variables.reserve(count);
        return;
    }
    const std::size_t mapped = (bytes + largePageSize - 1) / largePageSize * largePageSize;
    variables.reserve((mapped - header) / sizeof(EnvVariable));
    static const auto smallPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto data = reinterpret_cast<std::uintptr_t>(variables.data());
    const std::uintptr_t begin = data & ~(smallPageSize - 1);
    const std::uintptr_t end =
        (data + variables.capacity() * sizeof(EnvVariable) + smallPageSize - 1) & ~(smallPageSize - 1);
    // Only hints: where the kernel has no large pages to give, the buffer works as it is.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The allocator wrote its header before the advice, so the first large page already holds a small one
    // and would fill page by page; it is made one large page at once.
    if ((data & (largePageSize - 1)) < smallPageSize && begin + largePageSize <= end)
        ::madvise(reinterpret_cast<void*>(begin), largePageSize, madviseCollapse);
}

// The line's variable, still without its id, when the line is an assignment. Every variable of one parse gets
// the same time.
std::optional<EnvVariable> variableOf(std::string_view line, const std::string& scope, Date now) {
    Assignment assignment;
    if (!parseAssignment(line, assignment))
        return std::nullopt;
    return EnvVariable{Uuid(), std::string(assignment.key), std::move(assignment.value), scope, now};
}

// One variable with an id of its own for the line when it is an assignment.
void appendVariable(std::vector<EnvVariable>& variables, std::string_view line, const std::string& scope,
                    Date now) {
    if (auto variable = variableOf(line, scope, now)) {
        variable->id = Uuid::random();
        variables.push_back(std::move(*variable));
    }
}

// The variables of every assignment line of a text without a byte-order mark.
std::vector<EnvVariable> parseText(std::string_view source, const std::string& scope, Date now) {
    std::vector<EnvVariable> variables;
    reserveVariables(variables, lineCountBound(source));
    forEachPhysicalLine(source, [&](std::string_view line, std::string_view) {
        if (!line.empty())
            appendVariable(variables, line, scope, now);
    });
    return variables;
}

// The text cut into about `count` parts of similar size, each cut just after a line break, so that every part
// holds whole lines. A cut placed inside a break's bytes moves on to the next break: the bytes that follow a
// break's first one never start a break of their own, and an LF found alone ends the same line as the CR LF
// it belongs to.
std::vector<std::string_view> cutAtLineBreaks(std::string_view source, std::size_t count) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t part = 1; part < count && start < source.size(); ++part) {
        std::size_t i = std::max(start, source.size() / count * part);
        std::size_t length = 0;
        while ((i = nextBreakLead(source, i)) < source.size() && (length = lineBreakLength(source, i)) == 0)
            ++i;
        if (i == source.size())
            break;
        parts.push_back(source.substr(start, i + length - start));
        start = i + length;
    }
    parts.push_back(source.substr(start));
    return parts;
}

// Below this size a text is parsed on the calling thread; above, its parts are parsed side by side. The
// parse of a large text is bound by the first touch of the memory it makes, which threads do in parallel.
constexpr std::size_t bytesPerThread = std::size_t{1} << 20;
constexpr std::size_t maximumThreads = 4;

std::vector<EnvVariable> parseInParallel(std::string_view source, const std::string& scope, Date now,
                                         std::size_t threads) {
    const auto parts = cutAtLineBreaks(source, threads);
    // Each part fills a run of slots of the result itself, one per line at most, so no variable is made twice
    // and no second buffer of them is touched; the runs are closed up afterwards.
    std::vector<std::size_t> firstSlot(parts.size() + 1, 0);
    for (std::size_t i = 0; i < parts.size(); ++i)
        firstSlot[i + 1] = firstSlot[i] + lineCountBound(parts[i]);
    std::vector<EnvVariable> variables;
    reserveVariables(variables, firstSlot.back());
    variables.resize(firstSlot.back());
    std::vector<std::size_t> filled(parts.size(), 0);
    std::vector<std::exception_ptr> errors(parts.size());
    std::vector<Uuid> ids;
    const auto parsePart = [&](std::size_t i) {
        try {
            std::size_t slot = firstSlot[i];
            forEachPhysicalLine(parts[i], [&](std::string_view line, std::string_view) {
                if (line.empty())
                    return;
                if (auto variable = variableOf(line, scope, now))
                    variables[slot++] = std::move(*variable);
            });
            filled[i] = slot - firstSlot[i];
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        workers.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            try {
                workers.emplace_back(parsePart, i);
            } catch (const std::system_error&) {
                parsePart(i); // no thread to be had: parsing never fails for want of one
            }
        }
        // The ids are drawn here, in order, while the parts are parsed; the first call starts the generator.
        ids.reserve(firstSlot.back());
        for (std::size_t i = 0; i < firstSlot.back(); ++i)
            ids.push_back(Uuid::random());
    }
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    // The runs are closed up and given their ids in one pass.
    std::size_t count = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t slot = firstSlot[i]; slot < firstSlot[i] + filled[i]; ++slot) {
            if (slot != count)
                variables[count] = std::move(variables[slot]);
            variables[count].id = ids[count];
            ++count;
        }
    variables.resize(count);
    return variables;
}

// How a value is written so that this reader, python-dotenv and npm dotenv all read it back as it is.
enum class ValueForm { bare, singleQuoted, doubleQuoted, none };

// What decides a value's form, found in one pass.
struct ValueTraits {
    bool special = false; // anything but bare text: white space, "#", a quote or a backtick
    bool hash = false;    // npm dotenv ends a bare value at any "#"
    bool singleQuote = false;
    bool doubleQuote = false;
    bool backslash = false;
    bool dollarBrace = false;   // ${NAME}, which python-dotenv by default and a shell expand in double quotes
    bool backslashPair = false; // python-dotenv reads \\ as one backslash, in either quotes
    bool doubleQuotedEscape = false; // a backslash before one of \\'"abfnrtv, an escape in double quotes
    bool trailingBackslash = false;  // it would escape a closing quote
    bool oddTrailingBackslashes = false;
    bool opensLikeQuote = false; // a quote or white space first, or a backtick that npm dotenv may pair
    bool endsInSpace = false;
};

// White_Space, and what python's str.isspace (U+001C to U+001F) or JavaScript's trim (U+FEFF) strips too.
bool isSpaceToSomeReader(char32_t c) {
    return text::hasWhiteSpaceProperty(c) || (c >= 0x1C && c <= 0x1F) || c == 0xFEFF;
}

bool isQuoteCharacter(char32_t c) {
    return c == U'"' || c == U'\'' || c == U'`';
}

ValueTraits traitsOf(std::string_view value) {
    ValueTraits traits;
    bool first = true;
    char32_t last = 0;
    char32_t previous = 0;
    bool leadingBacktick = false;
    bool closedBacktick = false; // a later backtick not after a backslash, which npm dotenv cannot read past
    std::size_t backslashes = 0; // the run that ends at the current scalar
    for (std::size_t i = 0; i < value.size();) {
        const auto byte = static_cast<unsigned char>(value[i]);
        const char32_t c = byte < 0x80 ? value[i++] : text::decodeScalar(value, i);
        const bool space = isSpaceToSomeReader(c);
        if (backslashes % 2 == 1) {
            traits.backslashPair = traits.backslashPair || c == U'\\';
            traits.doubleQuotedEscape =
                traits.doubleQuotedEscape ||
                std::u32string_view(U"\\'\"abfnrtv").find(c) != std::u32string_view::npos;
        }
        backslashes = c == U'\\' ? backslashes + 1 : 0;
        traits.hash = traits.hash || c == U'#';
        traits.singleQuote = traits.singleQuote || c == U'\'';
        traits.doubleQuote = traits.doubleQuote || c == U'"';
        traits.backslash = traits.backslash || c == U'\\';
        traits.dollarBrace = traits.dollarBrace || (c == U'{' && previous == U'$');
        traits.special = traits.special || space || c == U'#' || isQuoteCharacter(c);
        if (first) {
            traits.opensLikeQuote = space || c == U'"' || c == U'\'';
            leadingBacktick = c == U'`';
        } else if (c == U'`' && previous != U'\\') {
            closedBacktick = true;
        }
        first = false;
        previous = c;
        last = c;
    }
    traits.endsInSpace = !first && isSpaceToSomeReader(last);
    // A leading backtick opens a value that npm dotenv reads up to a closing one, also on a later line, and
    // unquotes when it ends the value. One that a later backtick inside the value closes before other text
    // is only text.
    traits.opensLikeQuote = traits.opensLikeQuote || (leadingBacktick && (!closedBacktick || last == U'`'));
    traits.trailingBackslash = backslashes > 0;
    traits.oddTrailingBackslashes = backslashes % 2 == 1;
    return traits;
}

// Bare when nothing in it means anything to a reader; else double quotes when it holds nothing a reader reads
// in them; else single quotes, where python-dotenv reads only two backslashes and \' differently; else
// double quotes, where it reads its escapes and npm dotenv \n and \r; else bare again when no reader trims,
// unquotes or cuts it. A value none of them keeps is not written (none). Line breaks are refused before.
ValueForm formOf(const ValueTraits& traits) {
    if (!traits.special)
        return ValueForm::bare;
    if (!traits.doubleQuote && !traits.backslash && !traits.dollarBrace)
        return ValueForm::doubleQuoted;
    if (!traits.singleQuote && !traits.backslashPair && !traits.trailingBackslash)
        return ValueForm::singleQuoted;
    if (!traits.doubleQuote && !traits.doubleQuotedEscape && !traits.trailingBackslash)
        return ValueForm::doubleQuoted;
    if (!traits.hash && !traits.opensLikeQuote && !traits.endsInSpace)
        return ValueForm::bare;
    return ValueForm::none;
}

// Appends the value part of a written line (see quoteIfNeeded).
void appendValue(std::string& out, std::string_view value) {
    switch (formOf(traitsOf(value))) {
    case ValueForm::singleQuoted:
        out.push_back('\'');
        out += value;
        out.push_back('\'');
        return;
    case ValueForm::doubleQuoted:
        out.push_back('"');
        out += value;
        out.push_back('"');
        return;
    case ValueForm::bare:
    case ValueForm::none: // refused by requireWritableValue before anything is handed out
        out += value;
        return;
    }
}

void appendAssignmentLine(std::string& out, const EnvVariable& variable) {
    out += variable.key;
    out.push_back('=');
    appendValue(out, variable.value);
}

// Keys match by canonical equivalence: a key's NFC form, which for ASCII is the key itself.
std::string_view canonicalKey(std::string_view key, std::string& storage) {
    if (text::isAscii(key))
        return key;
    storage = text::toNfc(key);
    return storage;
}

// The NFC forms of keys that are looked up or sorted. They point into the caller's keys, or for keys beyond
// ASCII into forms kept here, so no ASCII key is copied.
class CanonicalKeys {
public:
    std::string_view of(std::string_view key) {
        if (text::isAscii(key))
            return key;
        return normalized_.emplace_back(text::toNfc(key));
    }

private:
    std::deque<std::string> normalized_; // never moves what it holds
};

} // namespace

std::vector<DotenvCodec::PhysicalLine> DotenvCodec::splitPhysicalLines(std::string_view source) {
    std::vector<PhysicalLine> lines;
    forEachPhysicalLine(source, [&](std::string_view text, std::string_view ending) {
        lines.push_back({text, ending});
    });
    return lines;
}

DotenvCodec::SingleLineParse DotenvCodec::parseSingleLineValues(std::string_view source,
                                                                std::string_view scope) {
    SingleLineParse result{{}, findMultiLineValues(source)};
    if (result.multiLineValues.empty()) {
        result.variables = parse(source, scope);
        return result;
    }
    const std::string scopeText(scope);
    const Date now = currentDate();
    std::size_t number = 0;
    auto span = result.multiLineValues.cbegin();
    forEachPhysicalLine(withoutByteOrderMark(source), [&](std::string_view line, std::string_view) {
        ++number;
        while (span != result.multiLineValues.cend() && span->lastLineNumber < number)
            ++span;
        const bool inSpan = span != result.multiLineValues.cend() && span->lineNumber <= number;
        if (!inSpan && !line.empty())
            appendVariable(result.variables, line, scopeText, now);
    });
    return result;
}

std::string DotenvCodec::multiLineValueMessage(std::string_view key) {
    return std::string(key) + " spans several lines, which Quorvel cannot store.";
}

std::vector<EnvVariable> DotenvCodec::parse(std::string_view source, std::string_view scope) {
    // One pass without a list of lines: a large file's cost is mostly the memory it makes.
    source = withoutByteOrderMark(source);
    const std::string scopeText(scope);
    const Date now = currentDate();
    const std::size_t threads = std::min(
        {source.size() / bytesPerThread, std::size_t{std::thread::hardware_concurrency()}, maximumThreads});
    if (threads >= 2)
        return parseInParallel(source, scopeText, now, threads);
    return parseText(source, scopeText, now);
}

std::string DotenvCodec::quoteIfNeeded(std::string_view value) {
    std::string out;
    appendValue(out, value);
    return out;
}

std::string DotenvCodec::render(const std::vector<EnvVariable>& variables) {
    // Each key's sort form is made once.
    struct Line {
        std::string_view sortKey;
        const EnvVariable* variable;
    };
    CanonicalKeys canonicalKeys;
    std::vector<Line> lines;
    lines.reserve(variables.size());
    std::size_t size = 0;
    for (const auto& variable : variables) {
        lines.push_back({canonicalKeys.of(variable.key), &variable});
        size += variable.key.size() + variable.value.size() + 4;
    }
    // UTF-8 byte order is code-point order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.sortKey < b.sortKey; });
    std::string out;
    out.reserve(size);
    for (const auto& line : lines) {
        appendAssignmentLine(out, *line.variable);
        out.push_back('\n');
    }
    return out;
}

void DotenvCodec::requireWritableValue(std::string_view key, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
        if (lineBreakLength(value, i) != 0)
            throw QuorvelError::invalidRequest(
                "The value of " + std::string(key) +
                " contains a line break and cannot be written to a .env file.");
    const ValueTraits traits = traitsOf(value);
    if (formOf(traits) != ValueForm::none)
        return;
    // In quotes, the last of an odd run of backslashes would escape the closing quote, and readers would
    // read on into the lines after it.
    if (traits.oddTrailingBackslashes)
        throw QuorvelError::invalidRequest("The value of " + std::string(key) +
                                           " ends with a backslash that would escape its closing quote, and "
                                           "cannot be written to a .env file.");
    throw QuorvelError::invalidRequest("The value of " + std::string(key) +
                                       " cannot be written to a .env file: it needs quotes (for a \"#\", "
                                       "a quote at its start or white space at its ends), and other "
                                       "programs would read its quotes and backslashes differently inside "
                                       "either kind of quotes.");
}

bool DotenvCodec::isWritableValue(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
        if (lineBreakLength(value, i) != 0)
            return false;
    return formOf(traitsOf(value)) != ValueForm::none;
}

std::string DotenvCodec::patch(std::string_view source, const std::vector<EnvVariable>& upserting,
                               const std::set<std::string>& removingKeys) {
    struct Replacement {
        const EnvVariable* variable; // the last one of its key
        bool seen = false;           // whether the text has a line of the key
        std::string_view firstValueText{};
        std::string_view firstEnding{};
        bool firstExported = false;
        std::string_view lastValueText{};
        bool keepsEveryLine = false;
        bool rewritesFirstLine = false;
    };
    // Keys match by canonical equivalence, so the tables hold NFC forms.
    std::vector<Replacement> replacements; // in the order of each key's first appearance
    CanonicalKeys canonicalKeys;
    std::unordered_map<std::string_view, std::size_t> replacementOf;
    replacementOf.reserve(upserting.size());
    for (const auto& variable : upserting) {
        const auto [it, added] =
            replacementOf.try_emplace(canonicalKeys.of(variable.key), replacements.size());
        if (added)
            replacements.push_back({&variable});
        else
            replacements[it->second].variable = &variable;
    }
    std::unordered_set<std::string_view> removed;
    removed.reserve(removingKeys.size());
    for (const auto& key : removingKeys)
        removed.insert(canonicalKeys.of(key));
    if (replacements.empty() && removed.empty())
        return std::string(source);

    // The lines of upserted keys are copied as they stand and settled once the text is read: what a key
    // holds is the value of its last line, so only then is it known whether the key changes at all.
    struct KeyLine {
        std::size_t at; // where the line starts in `copy`
        std::size_t size;
        std::size_t replacement;
        bool first;
    };
    std::vector<KeyLine> keyLines;
    std::string copy;
    const ScopedWipe wipeCopy(copy);
    copy.reserve(source.size());
    const bool hadByteOrderMark = source.starts_with(byteOrderMark);
    if (hadByteOrderMark) {
        copy += byteOrderMark; // kept, but no part of the first line's key
        source.remove_prefix(byteOrderMark.size());
    }
    const std::size_t bodyStart = copy.size();
    std::string storage;
    MultiLineValueTracker multiLine;
    std::size_t openValueStart = 0; // where the last multi-line value starts in `copy`
    forEachPhysicalLine(source, [&](std::string_view text, std::string_view ending) {
        const auto role = multiLine.next(text);
        if (role == MultiLineValueTracker::Role::opening)
            openValueStart = copy.size();
        const auto parts = role == MultiLineValueTracker::Role::outside ? splitLine(text) : std::nullopt;
        const std::string_view key =
            parts && parts->hasEquals ? text::trimHorizontalWhitespace(parts->keyText) : std::string_view();
        if (!key.empty()) {
            const std::string_view canonical = canonicalKey(key, storage);
            if (const auto it = replacementOf.find(canonical); it != replacementOf.end()) {
                Replacement& replacement = replacements[it->second];
                const bool first = !replacement.seen;
                if (first) {
                    replacement.seen = true;
                    replacement.firstValueText = parts->valueText;
                    replacement.firstEnding = ending;
                    // The user's shell relies on it.
                    replacement.firstExported = text::trimHorizontalWhitespace(text).starts_with("export ");
                }
                replacement.lastValueText = parts->valueText;
                keyLines.push_back({copy.size(), text.size() + ending.size(), it->second, first});
            } else if (removed.contains(canonical)) {
                return;
            }
        }
        copy += text;
        copy += ending;
    });

    // A key written as the value it has keeps every line, byte for byte. A changed key gets its first line
    // rewritten, unless that line already reads as the value (its quoting, spacing and comment stay), and
    // loses its later lines.
    std::size_t growth = 0;
    for (auto& replacement : replacements) {
        // Room for the longest line, with room to spare: an export prefix, quotes and an ending.
        growth += replacement.variable->key.size() + 2 * replacement.variable->value.size() + 16;
        if (!replacement.seen)
            continue;
        const std::string& value = replacement.variable->value;
        replacement.keepsEveryLine = readValue(replacement.lastValueText) == value;
        const bool oneLine = replacement.firstValueText.data() == replacement.lastValueText.data();
        replacement.rewritesFirstLine =
            !replacement.keepsEveryLine && (oneLine || readValue(replacement.firstValueText) != value);
    }
    const auto appendLine = [](std::string& out, const EnvVariable& variable) {
        requireWritableValue(variable.key, variable.value);
        appendAssignmentLine(out, variable);
    };
    std::string out;
    out.reserve(copy.size() + growth);
    std::size_t copied = 0;
    const auto copyUpTo = [&](std::size_t at) {
        out.append(copy, copied, at - copied);
        copied = at;
    };
    for (const auto& line : keyLines) {
        const Replacement& replacement = replacements[line.replacement];
        if (replacement.keepsEveryLine || (line.first && !replacement.rewritesFirstLine))
            continue;
        copyUpTo(line.at);
        copied += line.size;
        if (!line.first)
            continue;
        if (replacement.firstExported)
            out += "export ";
        appendLine(out, *replacement.variable);
        out += replacement.firstEnding;
    }

    std::string appended;
    const ScopedWipe wipeAppended(appended);
    bool separated = out.size() + (copy.size() - copied) == bodyStart;
    // Lines after a quote that never closes would be read as part of its value.
    const bool beforeOpenValue = multiLine.isOpen();
    for (const auto& replacement : replacements) {
        if (replacement.seen)
            continue;
        if (!separated && !beforeOpenValue)
            appended += '\n'; // also after a line that already ends with a break
        separated = true;
        appendLine(appended, *replacement.variable);
        appended += '\n';
    }
    if (beforeOpenValue) {
        copyUpTo(openValueStart);
        out += appended;
    }
    copyUpTo(copy.size());
    if (!beforeOpenValue)
        out += appended;
    // A U+FEFF that began a later line is text of that line. With the lines before it gone it would open the
    // file, where every reader takes it for a byte-order mark: a mark in front keeps it text.
    if (!hadByteOrderMark && out.starts_with(byteOrderMark))
        out.insert(0, byteOrderMark);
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
