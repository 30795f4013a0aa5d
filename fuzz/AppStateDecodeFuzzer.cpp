// Reading a stored state or grant list either succeeds and survives a write and a read unchanged, or fails
// with the core's decoding error in words of its own: never the library's exception, never document text.
#include "FuzzCheck.hpp"
#include "core/model/AppStateJson.hpp"
#include "core/model/ApprovalJson.hpp"

#include <algorithm>
#include <regex>

using namespace quorvel;
using namespace quorvel::fuzz;

namespace {

// The endings a "could not be read" message may carry after its member path. A message with a path
// whose ending is not one of these fails isOwnWords.
constexpr std::string_view problems[] = {"is missing",
                                         "must be an object",
                                         "must be an array",
                                         "must be a string",
                                         "is not a valid UUID",
                                         "is not an ISO 8601 date",
                                         "must hold only strings",
                                         "is a number out of range",
                                         "is not a known event type",
                                         "is not a known capability",
                                         "is not a known destination kind"};

bool isMemberName(std::span<const std::string_view> names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A message made only of the core's own sentences, member names, positions and numbers.
bool isOwnWords(const std::string& message) {
    // Group 1 holds the three sentence forms, and group 2 the optional "(at byte N)". Group 3 is
    // one path segment (".Name", "[N]" or ".(member N)"), repeated. Group 7 is the words after the
    // last segment, and the final period ends the message.
    static const std::regex whole(
        R"(The stored document (is not valid UTF-8 text|is not valid JSON( \(at byte )"
        R"([0-9]+\))?|could not be read: document((\.[A-Za-z]+)|(\[[0-9]+\])|)"
        R"((\.\(member [0-9]+\)))* ([A-Za-z0-9 ]+))\.)");
    std::smatch parts;
    if (!std::regex_match(message, parts, whole))
        return false;
    // Group 3 matches only when the path has at least one segment. The UTF-8 and JSON forms, and a
    // message with no segment, are accepted here without the ending check.
    if (!parts[3].matched)
        return true;
    const std::string problem = parts[7].str();
    if (std::find(std::begin(problems), std::end(problems), problem) == std::end(problems))
        return false;
    static const std::regex name(R"(\.([A-Za-z]+))");
    // Drops the space, the ending and the period. E.g. "… document.vaults[0].name is missing."
    // leaves "… document.vaults[0].name", whose names are vaults and name.
    const std::string path = message.substr(0, message.size() - problem.size() - 2);
    // Every ".Name" in the path must be a member name of the state or of the grant format.
    // ".(member N)" has no letter after its dot and is skipped.
    for (std::sregex_iterator it(path.begin(), path.end(), name), end; it != end; ++it)
        if (!isMemberName(AppStateJson::memberNames(), (*it)[1].str()) &&
            !isMemberName(ApprovalJson::memberNames(), (*it)[1].str()))
            return false;
    return true;
}

void requireOwnWords(const JsonDecodingError& error, std::string_view input) {
    const std::string message = error.what();
    require(isOwnWords(message), "a failed read is told in the core's own words");
    // An input made of nothing but such words (the fuzzer finds them among the comparisons) may appear.
    const bool wordsOnly = input.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                   "0123456789 .()[]:-") == std::string_view::npos;
    // Input made only of message characters may equal a fragment such as "document", so only other
    // input is checked for appearing in the message.
    require(wordsOnly || message.find(input) == std::string::npos, "a failed read never quotes the input");
}

Date wholeSeconds(Date date) {
    // Rounds toward negative infinity, so a date before the epoch moves to the earlier second.
    return std::chrono::floor<std::chrono::seconds>(date);
}

// What a write keeps of a state read: everything but the fractions of seconds.
AppState asWritten(AppState state) {
    // Works on a copy and floors every stored timestamp of vaults, variables, secrets, uses and
    // audit events. The result is compared with what one write and one read give back.
    for (auto& vault : state.vaults) {
        vault.updatedAt = wholeSeconds(vault.updatedAt);
        for (auto& variable : vault.variables)
            variable.updatedAt = wholeSeconds(variable.updatedAt);
    }
    for (auto& secret : state.secrets)
        secret.updatedAt = wholeSeconds(secret.updatedAt);
    for (auto& use : state.projectSecretUses) {
        use.importedAt = wholeSeconds(use.importedAt);
        use.lastSeenAt = wholeSeconds(use.lastSeenAt);
    }
    for (auto& event : state.auditEvents)
        event.occurredAt = wholeSeconds(event.occurredAt);
    return state;
}

void checkState(std::string_view input) {
    AppState read;
    // Only JsonDecodingError is caught; any other exception leaves the function and ends the run
    // as a failure.
    try {
        read = AppStateJson::decodeAppState(input);
    } catch (const JsonDecodingError& error) {
        requireOwnWords(error, input);
        return;
    }
    const std::string written = AppStateJson::encodeAppState(read, JsonLayout::compact);
    const AppState again = AppStateJson::decodeAppState(written);
    require(again == asWritten(read), "a state read survives a write and a read");
    // After one round the encoding is fixed: writing the state read back gives the same bytes.
    require(AppStateJson::encodeAppState(again, JsonLayout::compact) == written,
            "a state is rewritten byte for byte");
    require(AppStateJson::decodeAppState(AppStateJson::encodeAppState(again, JsonLayout::pretty)) == again,
            "both layouts read back the same");
}

void checkGrants(std::string_view input) {
    std::vector<AuthorizationGrant> read;
    try {
        read = ApprovalJson::decodeGrants(input);
    } catch (const JsonDecodingError& error) {
        requireOwnWords(error, input);
        return;
    }
    // Grants are floored in place, since read is only used again for comparison.
    for (auto& grant : read) {
        grant.approvedAt = wholeSeconds(grant.approvedAt);
        grant.expiresAt = wholeSeconds(grant.expiresAt);
    }
    const std::string written = ApprovalJson::encodeGrants(read, JsonLayout::compact);
    require(ApprovalJson::decodeGrants(written) == read, "a grant list read survives a write and a read");
    require(ApprovalJson::decodeGrants(ApprovalJson::encodeGrants(read, JsonLayout::pretty)) == read,
            "both layouts read back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes are viewed, not copied; they may hold NUL or invalid UTF-8.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Each input is tried as a state and as a grant list; the return is always 0.
    checkState(input);
    checkGrants(input);
    return 0;
}
