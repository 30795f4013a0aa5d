/*
 * Makes, parses and prints 128-bit identifiers. random copies 16 bytes from a per-thread pool that
 * OpenSSL refills 4096 bytes at a time. It drops the pool after a fork, using a counter that a
 * pthread_atfork child handler bumps, and then stamps the version-4 and variant bits. parse and
 * writeText convert to and from the 8-4-4-4-12 hexadecimal form, and toString wraps writeText.
 */
#include "core/support/Uuid.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <openssl/rand.h>
#include <pthread.h>
#include <stdexcept>

namespace quorvel {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The indexes of the four dashes in the 36-character text.
constexpr bool isDashPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// Counts the forks this process came out of. A child must not hand out the identifiers left in the
// parent's pool: both would then make the same ones.
std::atomic<unsigned> forks{0};

// The child handler is registered on the first call in a process; each fork then raises the count
// in the child.
unsigned currentForks() {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); }); });
    return forks.load(std::memory_order_relaxed);
}

} // namespace

Uuid Uuid::random() {
    // One generator call per 256 identifiers: a call per identifier dominated bulk parsing.
    thread_local std::array<std::uint8_t, 16 * 256> pool;
    thread_local std::size_t used = pool.size();
    thread_local unsigned filledAfterForks = 0;
    // The pool and its counters are copied into a child along with the forking thread, so a count
    // that differs from the one at the last fill discards the inherited bytes.
    if (const unsigned now = currentForks(); now != filledAfterForks) {
        filledAfterForks = now;
        used = pool.size();
    }
    // used counts the bytes handed out; the pool holds 256 identifiers.
    if (used == pool.size()) {
        if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1)
            throw std::runtime_error("The system's random number generator failed.");
        used = 0;
    }
    Bytes bytes;
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(used), bytes.size(), bytes.begin());
    used += bytes.size();
    // Byte 6 gets high nibble 4 (version), and byte 8 gets top bits 10 (variant): 0xFF becomes
    // 0x4F and 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes{};
    std::size_t byteIndex = 0;
    // Every index that is not a dash starts a pair of digits, so 32 digits fill all 16 bytes.
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1))
            return std::nullopt;
        bytes[byteIndex++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const {
    std::string out(textLength, '\0');
    writeText(out.data());
    return out;
}

void Uuid::writeText(char* out) const {
    static constexpr char digits[] = "0123456789ABCDEF";
    // A dash goes before bytes 4, 6, 8 and 10, which gives groups of 8-4-4-4-12 upper-case digits.
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = digits[bytes_[i] >> 4];
        *out++ = digits[bytes_[i] & 0x0F];
    }
}

} // namespace quorvel

// Folds the 16 bytes as h * 131 + b, wrapping in std::size_t.
std::size_t std::hash<quorvel::Uuid>::operator()(const quorvel::Uuid& uuid) const noexcept {
    std::size_t h = 0;
    for (auto b : uuid.bytes())
        h = h * 131 + b;
    return h;
}
