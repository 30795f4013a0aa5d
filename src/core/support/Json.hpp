#pragma once

#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A stored document that cannot be read. The message names the member path and the problem,
// never the text that was read: a damaged item could otherwise put a secret into an alert.
class JsonDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class JsonLayout { compact, pretty };

// Parses a whole document; invalid UTF-8 or JSON fails with a JsonDecodingError.
nlohmann::json parseJsonDocument(std::string_view text);
// Member names come out sorted.
std::string writeJsonDocument(const nlohmann::json& document, JsonLayout layout);

// A read cursor over one value of a document, carrying its path for error messages.
// A member that is missing reads the same as one that is null.
class JsonReader {
public:
    JsonReader(const nlohmann::json& value, std::string path = "document");

    const std::string& path() const { return path_; }
    [[noreturn]] void fail(std::string_view problem) const;

    bool isAbsent() const { return value_ == nullptr || value_->is_null(); }
    // Fails unless the value is an object.
    const JsonReader& requireObject() const;
    JsonReader operator[](std::string_view name) const;

    std::string string() const;
    std::optional<std::string> optionalString() const;
    Uuid uuid() const;
    std::optional<Uuid> optionalUuid() const;
    Date date() const;
    std::map<std::string, std::string> stringMap() const;

    template <typename Read> auto array(Read&& read) const {
        using Element = decltype(read(std::declval<const JsonReader&>()));
        if (isAbsent())
            fail("is missing");
        return readElements<Element>(read);
    }
    // A missing or null array reads as empty.
    template <typename Read> auto arrayOrEmpty(Read&& read) const {
        using Element = decltype(read(std::declval<const JsonReader&>()));
        if (isAbsent())
            return std::vector<Element>{};
        return readElements<Element>(read);
    }

private:
    JsonReader(const nlohmann::json* value, std::string path) : value_(value), path_(std::move(path)) {}

    template <typename Element, typename Read> std::vector<Element> readElements(Read& read) const {
        if (!value_->is_array())
            fail("must be an array");
        std::vector<Element> out;
        out.reserve(value_->size());
        for (std::size_t i = 0; i < value_->size(); ++i)
            out.push_back(read(JsonReader(&(*value_)[i], path_ + "[" + std::to_string(i) + "]")));
        return out;
    }

    const nlohmann::json* value_;
    std::string path_;
};

nlohmann::json toJson(const Uuid& uuid);
nlohmann::json toJson(Date date);

} // namespace quorvel
