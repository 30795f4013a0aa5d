/*
 * Builds a grant's text identity from its subject fields and expiry, with each absent field shown
 * as "*".
 */
#include "core/model/AuthorizationGrant.hpp"

#include <charconv>

namespace quorvel {

std::string secondsSince1970Text(Date date) {
    // The tick count divided by a million, so a count of 1,500,000 gives 1.5 seconds.
    const double seconds = static_cast<double>(date.time_since_epoch().count()) / 1e6;
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string out(buffer, result.ptr);
    // The fixed format without a precision gives the shortest digits that read back to the same
    // value; a whole value such as 2 has no point, so ".0" is added.
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

std::string AuthorizationGrant::id() const {
    const auto part = [](const auto& field, auto&& text) -> std::string {
        return field ? text(*field) : "*";
    };
    // A present but empty key set gives an empty part, not "*".
    std::string keys = part(subject.keySet, [](const std::vector<std::string>& list) {
        std::string joined;
        for (std::size_t i = 0; i < list.size(); ++i)
            joined += (i == 0 ? "" : ",") + list[i];
        return joined;
    });
    const auto same = [](const std::string& text) { return text; };
    // For example, a read grant with keys A and B to stdout, nothing else set and expiring at 2
    // seconds, reads "read::*::A,B::stdout::*::*::2.0".
    return std::string(storedText(subject.capability)) +
           "::" + part(subject.vaultID, [](const Uuid& id) { return id.toString(); }) + "::" + keys +
           "::" + part(subject.destination, [](const ApprovalDestination& d) { return d.idText(); }) +
           "::" + part(subject.requester, same) + "::" + part(subject.command, same) +
           "::" + secondsSince1970Text(expiresAt);
}

} // namespace quorvel
