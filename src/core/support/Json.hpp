#pragma once

#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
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
// The same; where the failure lies inside the document (a number out of range), the message names the
// members on the way there by the names in `memberNames` and every other member by its position, so that
// no name taken from the document is quoted.
nlohmann::json parseJsonDocument(std::string_view text, std::span<const std::string_view> memberNames);
// Member names come out sorted.
std::string writeJsonDocument(const nlohmann::json& document, JsonLayout layout);

// A read cursor over one value of a document. It refers to the reader it came from (and to the member
// name it was asked for), so it lives no longer than that one; the path for an error message is put
// together only when the error is thrown. A member that is missing reads the same as one that is null.
class JsonReader {
public:
    JsonReader(const nlohmann::json& value, std::string path = "document");

    std::string path() const;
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
    // An object of strings. Its member names come from the document, so an error names the object only.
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
    JsonReader(const nlohmann::json* value, const JsonReader* parent, std::string_view name,
               std::size_t index)
        : value_(value), parent_(parent), name_(name), index_(index) {}

    void appendPath(std::string& out) const;
    const std::string& stringValue() const;

    template <typename Element, typename Read> std::vector<Element> readElements(Read& read) const {
        if (!value_->is_array())
            fail("must be an array");
        std::vector<Element> out;
        out.reserve(value_->size());
        for (std::size_t i = 0; i < value_->size(); ++i)
            out.push_back(read(JsonReader(&(*value_)[i], this, {}, i)));
        return out;
    }

    const nlohmann::json* value_;
    // The reader this one came from; null for the document itself, whose path is `rootPath_`.
    const JsonReader* parent_ = nullptr;
    // The member's name, or empty for an element of an array, which is named by `index_`.
    std::string_view name_;
    std::size_t index_ = 0;
    std::string rootPath_;
};

nlohmann::json toJson(const Uuid& uuid);
nlohmann::json toJson(Date date);

// Writes a document as text, member by member, in the bytes that writeJsonDocument gives for the same tree,
// provided the members of every object are given in sorted order. Without a buffer it only counts, so that
// a document can be sized first and then written into one buffer that never grows (writeJsonText).
class JsonTextWriter {
public:
    JsonTextWriter(JsonLayout layout, char* buffer)
        : buffer_(buffer), pretty_(layout == JsonLayout::pretty) {}

    std::size_t size() const { return size_; }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The name of the next member. Like every text it fails, quoting nothing, when it is not UTF-8.
    void key(std::string_view name);
    // Fails with a JsonDecodingError, quoting nothing, when the text is not UTF-8.
    void string(std::string_view text);
    void uuid(const Uuid& uuid);
    void date(Date date);
    // A value that is JSON text already (compact, from a document read before), put in as it stands.
    void raw(std::string_view json);

private:
    void open(char bracket);
    void close(char bracket);
    void beforeValue();
    void newLine();
    void put(char c) {
        if (buffer_)
            buffer_[size_] = c;
        ++size_;
    }
    void put(std::string_view text);
    // In quotes, escaped as the library escapes.
    void putQuoted(std::string_view text);

    char* buffer_;
    std::size_t size_ = 0;
    bool pretty_;
    // Per open object or array: whether it has had a member or element yet, and the last member name.
    struct Level {
        bool started = false;
        std::string_view lastKey;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// Builds the library's tree from the same calls as JsonTextWriter.
class JsonTreeBuilder {
public:
    nlohmann::json take() { return std::move(root_); }

    void beginObject() { open(nlohmann::json::object()); }
    void endObject() { open_.pop_back(); }
    void beginArray() { open(nlohmann::json::array()); }
    void endArray() { open_.pop_back(); }
    void key(std::string_view name) { key_ = name; }
    void string(std::string_view text) { place(std::string(text)); }
    void uuid(const Uuid& uuid) { place(toJson(uuid)); }
    void date(Date date) { place(toJson(date)); }

private:
    nlohmann::json* place(nlohmann::json value);
    void open(nlohmann::json value) { open_.push_back(place(std::move(value))); }

    nlohmann::json root_;
    std::vector<nlohmann::json*> open_;
    std::string key_;
};

// The text of the document that `write` gives to a writer: counted first, then written into a string of
// exactly that size, so that no growing buffer leaves copies of the text behind in freed memory.
template <typename Write> std::string writeJsonText(JsonLayout layout, Write&& write) {
    JsonTextWriter counter(layout, nullptr);
    write(counter);
    std::string out(counter.size(), '\0');
    JsonTextWriter writer(layout, out.data());
    write(writer);
    return out;
}

} // namespace quorvel
