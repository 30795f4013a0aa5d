#include "core/support/WipedString.hpp"

#include <openssl/crypto.h>
#include <utility>

namespace quorvel {

void wipeBytes(void* data, std::size_t size) noexcept {
    OPENSSL_cleanse(data, size);
}

void wipe(std::string& text) noexcept {
    // The whole buffer, not only the current text; a moved-from string keeps its short text inline.
    text.resize(text.capacity()); // no reallocation
    wipeBytes(text.data(), text.size());
    text.clear();
}

WipedString::WipedString(std::string&& text) noexcept : text_(std::move(text)) {
    wipe(text);
}

WipedString::WipedString(WipedString&& other) noexcept : text_(std::move(other.text_)) {
    wipe(other.text_);
}

WipedString& WipedString::operator=(WipedString&& other) noexcept {
    if (this != &other) {
        wipe(text_);
        text_ = std::move(other.text_);
        wipe(other.text_);
    }
    return *this;
}

WipedString::~WipedString() {
    wipe(text_);
}

std::string WipedString::release() noexcept {
    std::string out = std::move(text_);
    wipe(text_);
    return out;
}

} // namespace quorvel
