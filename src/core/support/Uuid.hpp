#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// A 128-bit identifier, written as 36 upper-case hexadecimal characters in five groups.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    Uuid() = default; // the nil UUID
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A random version-4 identifier.
    static Uuid random();
    // Reads either case; nullopt for anything that is not 8-4-4-4-12 hexadecimal digits.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    // The same text written into `out`, which has room for textLength characters.
    static constexpr std::size_t textLength = 36;
    void writeText(char* out) const;
    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace quorvel

template <> struct std::hash<quorvel::Uuid> {
    std::size_t operator()(const quorvel::Uuid& uuid) const noexcept;
};
