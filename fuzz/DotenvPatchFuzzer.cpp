// Patching never fails on any text, touches only the lines of the keys it is given, and is idempotent; a
// line that already reads as its value stays byte for byte, and so does every line of a key whose last line
// reads as its value.
// Input: the text, a NUL, then operations separated by \x01: "-KEY" removes, "KEY=value" upserts.
#include "FuzzCheck.hpp"
#include "core/dotenv/DotenvReader.hpp"
#include "core/model/QuorvelError.hpp"

#include <map>

using namespace quorvel;
using namespace quorvel::fuzz;

namespace {

// The key that plain parsing finds on one line, if any.
std::optional<std::string> keyOf(std::string_view line) {
    const auto variables = DotenvCodec::parse(line, "");
    if (variables.size() != 1)
        return std::nullopt;
    return variables.front().key;
}

// The non-empty lines that are no assignment of a touched key, in order. Only a mark at the very start is a
// byte-order mark; a U+FEFF anywhere else is text of its line, also when patching brings its line to the top.
std::vector<std::string_view> untouchedLines(std::string_view text, const std::set<std::string>& touched) {
    std::vector<std::string_view> out;
    for (const auto& line : DotenvCodec::splitPhysicalLines(DotenvReader::withoutByteOrderMark(text))) {
        const auto key = keyOf(line.text);
        if (!line.text.empty() && !(key && touched.contains(text::toNfc(*key))))
            out.push_back(line.text);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view text = input.substr(0, split);

    std::vector<EnvVariable> upserting;
    std::set<std::string> removing;
    std::map<std::string, std::string> winners; // canonical key -> value written
    std::set<std::string> touched;
    bool hasBreak = false;
    bool writable = true;
    if (split < input.size())
        for (const auto& operation : fields(input.substr(split + 1), '\x01')) {
            if (operation.starts_with('-')) {
                if (isValidKey(operation.substr(1))) {
                    removing.insert(operation.substr(1));
                    touched.insert(text::toNfc(operation.substr(1)));
                }
                continue;
            }
            const std::size_t equals = operation.find('=');
            if (equals == std::string::npos || !isValidKey(operation.substr(0, equals)))
                continue;
            const std::string key = operation.substr(0, equals);
            upserting.push_back(
                {Uuid::random(), key, operation.substr(equals + 1), "project", currentDate()});
            winners[text::toNfc(key)] = upserting.back().value;
            touched.insert(text::toNfc(key));
        }
    for (const auto& [key, value] : winners) {
        hasBreak = hasBreak || hasLineBreak(value);
        writable = writable && isWritable(value);
    }

    std::string patched;
    try {
        patched = DotenvCodec::patch(text, upserting, removing);
    } catch (const QuorvelError&) {
        require(!writable, "only a value that cannot be written is refused");
        return 0;
    }
    // A line break never reads as a line's value, so such a value always has to be written.
    require(!hasBreak, "a value with a line break is refused");
    require(untouchedLines(text, touched) == untouchedLines(patched, touched), "untouched lines are kept");
    require(DotenvCodec::patch(patched, upserting, removing) == patched,
            "patching twice changes nothing more");
    if (removing.empty() && text::isValidUtf8(text)) {
        // Writing back what an import reads changes nothing.
        const auto read = DotenvCodec::parseSingleLineValues(text, "project");
        // Also for a key held twice: its last line is what it holds.
        bool valid = true;
        for (const auto& variable : read.variables)
            valid = valid && isValidKey(variable.key);
        if (valid)
            require(DotenvCodec::patch(text, read.variables, {}) == text,
                    "values as they read leave the text");
    }

    bool readable = text::isValidUtf8(patched);
    for (const auto& [key, value] : winners)
        readable = readable && text::isValidUtf8(value);
    if (!readable)
        return 0;
    // As an import reads it: the lines of a multi-line value, which the patch leaves alone, give nothing.
    const auto valuesByKey = [](std::string_view dotenv) {
        std::map<std::string, std::vector<std::string>> values;
        for (const auto& variable : DotenvCodec::parseSingleLineValues(dotenv, "project").variables)
            values[text::toNfc(variable.key)].push_back(variable.value);
        return values;
    };
    auto before = valuesByKey(text);
    auto read = valuesByKey(patched);
    for (const auto& key : touched) {
        const auto winner = winners.find(key);
        if (winner == winners.end())
            require(!read.contains(key), "a removed key is gone");
        else if (!before[key].empty() && before[key].back() == winner->second)
            require(read[key] == before[key], "a key written as the value it has keeps its lines");
        else
            require(read[key] == std::vector<std::string>{winner->second},
                    "a changed key has one line, its value");
    }
    return 0;
}
