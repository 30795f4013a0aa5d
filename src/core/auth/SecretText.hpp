#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// A typed password or other secret answer. Its bytes are wiped (OPENSSL_cleanse) when it is cleared,
// replaced or destroyed, and it is never copied; it is never to be logged.
class SecretText {
public:
    SecretText();
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // Replaces the text; the previous bytes are wiped first.
    void assign(std::string_view text);
    void clear();

    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    const char* c_str() const { return text_.c_str(); }
    std::string_view view() const { return text_; }

private:
    void wipe();

    std::string text_;
};

} // namespace quorvel
