#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Overwrites bytes that held secret values (OPENSSL_cleanse: the compiler cannot drop it), as for a buffer
// of another library's string that the caller owns alone.
void wipeBytes(void* data, std::size_t size) noexcept;

// Overwrites the whole buffer of a string that held secret values, then empties it.
void wipe(std::string& text) noexcept;

// Wipes a string that holds secret values when the scope ends, however it ends.
class ScopedWipe {
public:
    explicit ScopedWipe(std::string& text) : text_(text) {}
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;
    ~ScopedWipe() { wipe(text_); }

private:
    std::string& text_;
};

// A string whose buffer is wiped before it is freed: for texts that hold values (rendered exports, the
// old and new text of a patched file).
class WipedString {
public:
    WipedString() = default;
    explicit WipedString(std::string&& text) noexcept;
    WipedString(WipedString&& other) noexcept;
    WipedString& operator=(WipedString&& other) noexcept;
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    ~WipedString();

    const std::string& str() const { return text_; }
    operator std::string_view() const { return text_; }
    // Hands the text to the caller, who owns it (and its wiping) from then on.
    std::string release() noexcept;

private:
    std::string text_;
};

} // namespace quorvel
