#pragma once

#include "core/model/AuthorizationGrant.hpp"
#include "core/support/Json.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The JSON form of the approval types. An absent optional member is left out. Reading does not normalise
// a subject, ignores unknown members and fails with a JsonDecodingError naming the member, never a value.
namespace quorvel::ApprovalJson {

nlohmann::json encode(const ApprovalDestination& destination);
nlohmann::json encode(const ApprovalSubject& subject);
nlohmann::json encode(const ApprovalRequest& request);
nlohmann::json encode(const AuthorizationGrant& grant);

ApprovalCapability decodeApprovalCapability(const JsonReader& reader);
ApprovalDestination decodeApprovalDestination(const JsonReader& reader);
ApprovalSubject decodeApprovalSubject(const JsonReader& reader);
AuthorizationGrant decodeAuthorizationGrant(const JsonReader& reader);

// A stored grant list: a JSON array of grants (an empty list gives "[]").
std::string encodeGrants(const std::vector<AuthorizationGrant>& grants, JsonLayout layout);
std::vector<AuthorizationGrant> decodeGrants(std::string_view text);

// The member names of the document, the only names that a decoding error quotes.
std::span<const std::string_view> memberNames();

} // namespace quorvel::ApprovalJson
