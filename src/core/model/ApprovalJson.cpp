/*
 * Converts approval destinations, subjects, requests and grants to nlohmann::json trees and back
 * through JsonReader. Encoding writes each optional member only when it is present. Decoding
 * builds values member by member, and a grant goes through decodeApprovalSubject and
 * decodeApprovalDestination. The grant list is the stored document: encodeGrants writes the array,
 * and decodeGrants parses text with documentMemberNames as the quotable names, then reads every
 * element as a grant.
 */
#include "core/model/ApprovalJson.hpp"

namespace quorvel::ApprovalJson {

using nlohmann::json;

namespace {

// The names an error message may quote: the grant list's own member names.
constexpr std::string_view documentMemberNames[] = {"subject", "approvedAt", "expiresAt",   "capability",
                                                    "vaultID", "keySet",     "destination", "requester",
                                                    "command", "kind",       "value"};

} // namespace

json encode(const ApprovalDestination& destination) {
    // The path is written as "value" only for a file, the one kind for which decoding reads a
    // value.
    json out = {{"kind", std::string(storedText(destination.kind))}};
    if (destination.kind == ApprovalDestination::Kind::file)
        out["value"] = destination.path;
    return out;
}

json encode(const ApprovalSubject& subject) {
    json out = {{"capability", std::string(storedText(subject.capability))}};
    if (subject.vaultID)
        out["vaultID"] = toJson(*subject.vaultID);
    if (subject.keySet)
        out["keySet"] = *subject.keySet;
    if (subject.destination)
        out["destination"] = encode(*subject.destination);
    if (subject.requester)
        out["requester"] = *subject.requester;
    if (subject.command)
        out["command"] = *subject.command;
    return out;
}

json encode(const ApprovalRequest& request) {
    return {{"subject", encode(request.subject)}, {"ttl", request.ttl}};
}

json encode(const AuthorizationGrant& grant) {
    return {{"subject", encode(grant.subject)},
            {"approvedAt", toJson(grant.approvedAt)},
            {"expiresAt", toJson(grant.expiresAt)}};
}

ApprovalCapability decodeApprovalCapability(const JsonReader& reader) {
    const auto capability = approvalCapabilityFromStoredText(reader.string());
    // A text such as "Read" fails here because the match is case-sensitive; the failure is raised
    // on this reader, so the error names the member.
    if (!capability)
        reader.fail("is not a known capability");
    return *capability;
}

ApprovalDestination decodeApprovalDestination(const JsonReader& reader) {
    reader.requireObject();
    const JsonReader kindReader = reader["kind"];
    const auto kind = approvalDestinationKindFromStoredText(kindReader.string());
    // The failure is raised on the kind's own reader, so the error names "kind" rather than the
    // destination object.
    if (!kind)
        kindReader.fail("is not a known destination kind");
    if (*kind == ApprovalDestination::Kind::file)
        return ApprovalDestination::file(reader["value"].string());
    return {*kind, {}};
}

ApprovalSubject decodeApprovalSubject(const JsonReader& reader) {
    reader.requireObject();
    // Built from the capability alone, then filled in: a stored subject keeps its order, duplicates and
    // spaces.
    ApprovalSubject subject(decodeApprovalCapability(reader["capability"]));
    subject.vaultID = reader["vaultID"].optionalUuid();
    // An absent keySet stays absent, while a present empty array gives an empty set, which keeps
    // the distinction that isScoped relies on.
    if (const JsonReader keys = reader["keySet"]; !keys.isAbsent())
        subject.keySet = keys.array([](const JsonReader& key) { return key.string(); });
    if (const JsonReader destination = reader["destination"]; !destination.isAbsent())
        subject.destination = decodeApprovalDestination(destination);
    subject.requester = reader["requester"].optionalString();
    subject.command = reader["command"].optionalString();
    return subject;
}

AuthorizationGrant decodeAuthorizationGrant(const JsonReader& reader) {
    reader.requireObject();
    // All three members are required, and the subject comes back unnormalised.
    return {decodeApprovalSubject(reader["subject"]), reader["approvedAt"].date(),
            reader["expiresAt"].date()};
}

std::string encodeGrants(const std::vector<AuthorizationGrant>& grants, JsonLayout layout) {
    // An empty vector still produces an array, so the text reads back as an empty list.
    json list = json::array();
    for (const auto& grant : grants)
        list.push_back(encode(grant));
    return writeJsonDocument(list, layout);
}

std::vector<AuthorizationGrant> decodeGrants(std::string_view text) {
    // Passing the quotable names keeps a decoding error's message to names from that list.
    const json document = parseJsonDocument(text, documentMemberNames);
    // Each element of the top-level array goes through decodeAuthorizationGrant.
    return JsonReader(document).array(decodeAuthorizationGrant);
}

std::span<const std::string_view> memberNames() {
    return documentMemberNames;
}

} // namespace quorvel::ApprovalJson
