#include "core/support/Json.hpp"

#include "core/support/Text.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

const char* const readFailure = "The stored document could not be read: ";

// Follows a document up to the point where the library gave up on it, to name the member that holds the
// failing value. Members are named only by the names given, any other by its position.
class FailurePath {
public:
    explicit FailurePath(std::span<const std::string_view> memberNames) : memberNames_(memberNames) {}

    // The path to the value the parse stopped at.
    std::string path() const {
        std::string out = "document";
        for (std::size_t level = 0; level < levels_.size(); ++level) {
            const Level& at = levels_[level];
            if (at.isArray) {
                // The failing value itself was never reported, the values around it were.
                const std::size_t index = level + 1 == levels_.size() ? at.count : at.count - 1;
                out += "[" + std::to_string(index) + "]";
            } else if (!at.name.empty()) {
                out += ".";
                out += at.name;
            } else {
                out += ".(member " + std::to_string(at.count) + ")";
            }
        }
        return out;
    }

    using json = nlohmann::json;
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) {
        value();
        levels_.push_back({false, 0, {}});
        return true;
    }
    bool key(json::string_t& name) {
        Level& at = levels_.back();
        ++at.count;
        const auto known = std::find(memberNames_.begin(), memberNames_.end(), name);
        at.name = known == memberNames_.end() ? std::string_view() : *known;
        return true;
    }
    bool end_object() {
        levels_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        value();
        levels_.push_back({true, 0, {}});
        return true;
    }
    bool end_array() {
        levels_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Level {
        bool isArray;
        // Elements begun so far, or members named so far.
        std::size_t count;
        std::string_view name;
    };

    bool value() {
        if (!levels_.empty() && levels_.back().isArray)
            ++levels_.back().count;
        return true;
    }

    std::span<const std::string_view> memberNames_;
    std::vector<Level> levels_;
};

} // namespace

nlohmann::json parseJsonDocument(std::string_view text) {
    return parseJsonDocument(text, {});
}

nlohmann::json parseJsonDocument(std::string_view text, std::span<const std::string_view> memberNames) {
    try {
        // The library reads UTF-8 strictly: a document it accepts is valid UTF-8 text.
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        if (!text::isValidUtf8(text))
            throw JsonDecodingError("The stored document is not valid UTF-8 text.");
        // The library's own message quotes the text it read; keep only the position.
        throw JsonDecodingError("The stored document is not valid JSON (at byte " +
                                std::to_string(error.byte) + ").");
    } catch (const nlohmann::json::out_of_range&) {
        // A number too large for a double. Read again to name where it is: only failures pay for that.
        FailurePath failure(memberNames);
        nlohmann::json::sax_parse(text.begin(), text.end(), &failure);
        throw JsonDecodingError(readFailure + failure.path() + " is a number out of range.");
    } catch (const nlohmann::json::exception&) {
        throw JsonDecodingError("The stored document is not valid JSON.");
    }
}

std::string writeJsonDocument(const nlohmann::json& document, JsonLayout layout) {
    try {
        return layout == JsonLayout::pretty ? document.dump(2) : document.dump();
    } catch (const nlohmann::json::type_error&) {
        // The library's message quotes the offending byte, which may belong to a secret.
        throw JsonDecodingError("The document holds text that is not valid UTF-8 and cannot be written.");
    }
}

JsonReader::JsonReader(const nlohmann::json& value, std::string path)
    : value_(&value), rootPath_(std::move(path)) {}

std::string JsonReader::path() const {
    std::string out;
    appendPath(out);
    return out;
}

void JsonReader::appendPath(std::string& out) const {
    if (parent_ == nullptr) {
        out += rootPath_;
        return;
    }
    parent_->appendPath(out);
    if (name_.data() == nullptr) {
        out += "[" + std::to_string(index_) + "]";
    } else {
        out += ".";
        out += name_;
    }
}

void JsonReader::fail(std::string_view problem) const {
    throw JsonDecodingError(readFailure + path() + " " + std::string(problem) + ".");
}

const JsonReader& JsonReader::requireObject() const {
    if (value_ == nullptr)
        fail("is missing");
    if (!value_->is_object())
        fail("must be an object");
    return *this;
}

JsonReader JsonReader::operator[](std::string_view name) const {
    requireObject();
    const auto it = value_->find(name);
    // A name of our own code, never empty, so that it cannot be taken for an array element.
    assert(name.data() != nullptr);
    return JsonReader(it == value_->end() ? nullptr : &*it, this, name, 0);
}

const std::string& JsonReader::stringValue() const {
    if (isAbsent())
        fail("is missing");
    if (!value_->is_string())
        fail("must be a string");
    return value_->get_ref<const std::string&>();
}

std::string JsonReader::string() const {
    return stringValue();
}

std::optional<std::string> JsonReader::optionalString() const {
    if (isAbsent())
        return std::nullopt;
    return string();
}

Uuid JsonReader::uuid() const {
    const auto parsed = Uuid::parse(stringValue());
    if (!parsed)
        fail("is not a valid UUID");
    return *parsed;
}

std::optional<Uuid> JsonReader::optionalUuid() const {
    if (isAbsent())
        return std::nullopt;
    return uuid();
}

Date JsonReader::date() const {
    const auto parsed = parseIso8601(stringValue());
    if (!parsed)
        fail("is not an ISO 8601 date");
    return *parsed;
}

std::map<std::string, std::string> JsonReader::stringMap() const {
    requireObject();
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : value_->items()) {
        if (!value.is_string())
            fail("must hold only strings");
        out.emplace(name, value.get<std::string>());
    }
    return out;
}

nlohmann::json toJson(const Uuid& uuid) {
    return uuid.toString();
}
nlohmann::json toJson(Date date) {
    return formatIso8601(date);
}

void JsonTextWriter::put(std::string_view text) {
    if (buffer_)
        std::copy(text.begin(), text.end(), buffer_ + size_);
    size_ += text.size();
}

void JsonTextWriter::newLine() {
    if (!pretty_)
        return;
    put('\n');
    const std::size_t indent = 2 * levels_.size();
    if (buffer_)
        std::fill_n(buffer_ + size_, indent, ' ');
    size_ += indent;
}

void JsonTextWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;
    Level& array = levels_.back();
    if (array.started)
        put(',');
    array.started = true;
    newLine();
}

void JsonTextWriter::open(char bracket) {
    beforeValue();
    put(bracket);
    levels_.push_back({});
}

void JsonTextWriter::close(char bracket) {
    const bool started = levels_.back().started;
    levels_.pop_back();
    if (started)
        newLine();
    put(bracket);
}

void JsonTextWriter::key(std::string_view name) {
    Level& object = levels_.back();
    // The library writes members sorted; so must the callers, for the same bytes.
    assert(!object.started || object.lastKey < name);
    if (object.started)
        put(',');
    object.started = true;
    object.lastKey = name;
    newLine();
    putQuoted(name);
    put(pretty_ ? ": " : ":");
    afterKey_ = true;
}

void JsonTextWriter::string(std::string_view text) {
    beforeValue();
    putQuoted(text);
}

void JsonTextWriter::raw(std::string_view json) {
    beforeValue();
    put(json);
}

namespace {

// Whether any of eight bytes is more than a plain copy: a control byte, '"', '\\' or a byte from 0x80 on.
bool anyNeedsCare(std::uint64_t bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto anyZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t anyBelowSpace = (bytes - ones * 0x20) & ~bytes & highs;
    return (anyBelowSpace | anyZero(bytes ^ (ones * '"')) | anyZero(bytes ^ (ones * '\\')) |
            (bytes & highs)) != 0;
}

} // namespace

void JsonTextWriter::putQuoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    put('"');
    bool ascii = true;
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Most text is plain: eight bytes at a time are passed over while none needs care.
        std::uint64_t block = 0;
        while (i + sizeof block <= text.size() &&
               (std::memcpy(&block, text.data() + i, sizeof block), !anyNeedsCare(block)))
            i += sizeof block;
        if (i == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            ascii = false;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        put(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default:
            put("\\u00");
            put(hex[c >> 4]);
            put(hex[c & 0x0F]);
        }
    }
    // Under writeJsonText the counting pass stops here, before any buffer holds text.
    if (!ascii && !text::isValidUtf8(text))
        throw JsonDecodingError("The document holds text that is not valid UTF-8 and cannot be written.");
    put(text.substr(run));
    put('"');
}

// Identifiers and dates are written from the stack: a string per field would cost an allocation each.
void JsonTextWriter::uuid(const Uuid& uuid) {
    char text[Uuid::textLength];
    uuid.writeText(text);
    string(std::string_view(text, sizeof text));
}

void JsonTextWriter::date(Date date) {
    char text[iso8601MaximumLength];
    string(std::string_view(text, formatIso8601(date, text)));
}

nlohmann::json* JsonTreeBuilder::place(nlohmann::json value) {
    if (open_.empty()) {
        root_ = std::move(value);
        return &root_;
    }
    nlohmann::json& parent = *open_.back();
    if (parent.is_array()) {
        parent.push_back(std::move(value));
        return &parent.back();
    }
    return &(parent[key_] = std::move(value));
}

} // namespace quorvel
