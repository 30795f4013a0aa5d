#include "core/support/Json.hpp"

#include "core/support/Text.hpp"

namespace quorvel {

nlohmann::json parseJsonDocument(std::string_view text) {
    if (!text::isValidUtf8(text))
        throw JsonDecodingError("The stored document is not valid UTF-8 text.");
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        // The library's own message quotes the text it read; keep only the position.
        throw JsonDecodingError("The stored document is not valid JSON (at byte " +
                                std::to_string(error.byte) + ").");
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
    : value_(&value), path_(std::move(path)) {}

void JsonReader::fail(std::string_view problem) const {
    throw JsonDecodingError("The stored document could not be read: " + path_ + " " + std::string(problem) +
                            ".");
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
    const std::string member = path_ + "." + std::string(name);
    const auto it = value_->find(name);
    return JsonReader(it == value_->end() ? nullptr : &*it, member);
}

std::string JsonReader::string() const {
    if (isAbsent())
        fail("is missing");
    if (!value_->is_string())
        fail("must be a string");
    return value_->get<std::string>();
}

std::optional<std::string> JsonReader::optionalString() const {
    if (isAbsent())
        return std::nullopt;
    return string();
}

Uuid JsonReader::uuid() const {
    const auto parsed = Uuid::parse(string());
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
    const auto parsed = parseIso8601(string());
    if (!parsed)
        fail("is not an ISO 8601 date");
    return *parsed;
}

std::map<std::string, std::string> JsonReader::stringMap() const {
    requireObject();
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : value_->items()) {
        if (!value.is_string())
            JsonReader(&value, path_ + "." + name).fail("must be a string");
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

} // namespace quorvel
