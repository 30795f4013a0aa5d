/*
 * Parses dot-separated decimal release numbers into a list of unsigned parts, prints them back
 * joined by dots, and orders them part by part with absent trailing parts taken as zero. The feed
 * reader goes through parse, so any version it returns has passed the same digit and length
 * checks.
 */
#include "app/logic/SoftwareVersion.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quorvel {

namespace {

// Nine digits always fit a 32-bit part.
constexpr std::size_t maximumPartDigits = 9;

} // namespace

std::optional<SoftwareVersion> SoftwareVersion::parse(std::string_view text) {
    SoftwareVersion version;
    std::size_t start = 0;
    while (true) {
        // find gives npos when no dot remains, and min clamps that to the text's end so the last
        // part is still taken. For "1.10" the parts are "1" and then "10".
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // Rejects "", "1." and "1..2". Nine digits cap a part at 999999999, which is below 2^32,
        // so the multiply below cannot wrap.
        if (part.empty() || part.size() > maximumPartDigits)
            return std::nullopt;
        std::uint32_t value = 0;
        for (const char digit : part) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            value = value * 10 + std::uint32_t(digit - '0');
        }
        version.parts_.push_back(value);
        if (end == text.size())
            return version;
        start = end + 1;
    }
}

std::string SoftwareVersion::toString() const {
    std::string text;
    for (const std::uint32_t part : parts_) {
        if (!text.empty())
            text += '.';
        text += std::to_string(part);
    }
    return text;
}

std::strong_ordering operator<=>(const SoftwareVersion& a, const SoftwareVersion& b) {
    const std::size_t length = std::max(a.parts_.size(), b.parts_.size());
    for (std::size_t index = 0; index < length; ++index) {
        const std::uint32_t left = index < a.parts_.size() ? a.parts_[index] : 0;
        const std::uint32_t right = index < b.parts_.size() ? b.parts_[index] : 0;
        if (left != right)
            return left <=> right;
    }
    return std::strong_ordering::equal;
}

SoftwareVersion newestVersionInFeed(std::string_view feed) {
    // With false as the last argument, malformed input yields a discarded value instead of
    // throwing. That value is not an object, so it falls through to the single runtime_error
    // below.
    const nlohmann::json document = nlohmann::json::parse(feed, nullptr, false);
    if (document.is_object()) {
        const auto member = document.find("version");
        if (member != document.end() && member->is_string()) {
            if (auto version = SoftwareVersion::parse(member->get_ref<const std::string&>()))
                return *version;
        }
    }
    throw std::runtime_error("the update feed could not be read");
}

} // namespace quorvel
