/*
 * Implements the normalising constructor of ApprovalSubject and its equality. The constructor
 * passes the key set through distinctSorted and passes requester and command through nilIfBlank,
 * keeping capability, vault and destination as given.
 */
#include "core/model/ApprovalSubject.hpp"

#include "core/model/Equality.hpp"
#include "core/support/Text.hpp"

#include <algorithm>

namespace quorvel {

namespace {

// For example, "  deploy \n" becomes "deploy", and "  " becomes absent.
std::optional<std::string> nilIfBlank(std::optional<std::string> value) {
    if (!value)
        return std::nullopt;
    const std::string_view trimmed = text::trimWhitespaceAndNewlines(*value);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::vector<std::string>> distinctSorted(std::optional<std::vector<std::string>> keys) {
    if (!keys)
        return std::nullopt;
    // Sorting by the NFC forms puts canonically equivalent entries next to each other.
    std::stable_sort(keys->begin(), keys->end(), text::canonicalLess);
    // std::unique keeps the first of each run of canonically equal neighbours, so ["b","a","b"]
    // becomes ["a","b"]; an empty list stays present and empty.
    keys->erase(
        std::unique(keys->begin(), keys->end(),
                    [](const std::string& a, const std::string& b) { return text::canonicallyEqual(a, b); }),
        keys->end());
    return keys;
}

} // namespace

ApprovalSubject::ApprovalSubject(ApprovalCapability capability, std::optional<Uuid> vaultID,
                                 std::optional<std::vector<std::string>> keySet,
                                 std::optional<ApprovalDestination> destination,
                                 std::optional<std::string> requester, std::optional<std::string> command)
    : capability(capability), vaultID(vaultID), keySet(distinctSorted(std::move(keySet))),
      destination(std::move(destination)), requester(nilIfBlank(std::move(requester))),
      command(nilIfBlank(std::move(command))) {}

bool ApprovalSubject::isScoped() const {
    // Presence alone counts, so a present but empty key set makes the subject scoped.
    return vaultID || keySet || destination || requester || command;
}

bool operator==(const ApprovalSubject& a, const ApprovalSubject& b) {
    using equality::same;
    // Key sets compare in their stored order, so two unnormalised sets with the same entries in
    // another order are not equal.
    return a.capability == b.capability && a.vaultID == b.vaultID && same(a.keySet, b.keySet) &&
           a.destination == b.destination && same(a.requester, b.requester) && same(a.command, b.command);
}

} // namespace quorvel
