#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A release number of dot-separated decimal parts ("0.1.0", "1.10"); missing trailing parts count as zero,
// so 1.0 and 1.0.0 are the same release.
class SoftwareVersion {
public:
    // nullopt for anything else: empty parts, signs, letters, spaces, suffixes such as "-beta".
    static std::optional<SoftwareVersion> parse(std::string_view text);

    std::string toString() const;

    friend std::strong_ordering operator<=>(const SoftwareVersion& a, const SoftwareVersion& b);
    friend bool operator==(const SoftwareVersion& a, const SoftwareVersion& b) { return (a <=> b) == 0; }

private:
    std::vector<std::uint32_t> parts_;
};

// The update feed: a JSON object whose "version" member names the newest release; other members are
// ignored. Throws std::runtime_error, without quoting the feed, when it is anything else.
SoftwareVersion newestVersionInFeed(std::string_view feed);

} // namespace quorvel
