#include "core/auth/SecretText.hpp"

#include <openssl/crypto.h>

namespace quorvel {

namespace {

// Room for any real password without growing, so the bytes are not left behind by a reallocation.
constexpr std::size_t reservedSize = 1024;

} // namespace

SecretText::SecretText() {
    text_.reserve(reservedSize);
}

SecretText::~SecretText() {
    wipe();
}

void SecretText::wipe() {
    // The whole buffer, not only the current text: a shorter text may follow a longer one.
    text_.resize(text_.capacity()); // no reallocation
    OPENSSL_cleanse(text_.data(), text_.size());
    text_.clear();
}

void SecretText::assign(std::string_view text) {
    wipe();
    if (text.size() > text_.capacity()) {
        std::string larger;
        larger.reserve(text.size());
        text_.swap(larger);
        // `larger` now holds the old, already wiped buffer.
    }
    text_.assign(text.data(), text.size());
}

void SecretText::clear() {
    wipe();
}

} // namespace quorvel
