#pragma once

#include "core/model/AppState.hpp"
#include "core/support/Json.hpp"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The one JSON form of the document and its records. Reading is all or nothing and fails with a
// JsonDecodingError naming the member; unknown members are ignored.
namespace quorvel::AppStateJson {

nlohmann::json encode(const EnvVariable& variable);
nlohmann::json encode(const EnvVault& vault);
nlohmann::json encode(const SecretRecord& secret);
nlohmann::json encode(const ProjectSecretUse& use);
nlohmann::json encode(const AuditEvent& event);
nlohmann::json encode(const AppState& state);

EnvVariable decodeEnvVariable(const JsonReader& reader);
EnvVault decodeEnvVault(const JsonReader& reader);
SecretRecord decodeSecretRecord(const JsonReader& reader);
ProjectSecretUse decodeProjectSecretUse(const JsonReader& reader);
AuditEvent decodeAuditEvent(const JsonReader& reader);
AppState decodeAppState(const JsonReader& reader);

std::string encodeAppState(const AppState& state, JsonLayout layout);
// The same bytes as encodeAppState(state.redactedForMetadata(), layout), without making that copy.
std::string encodeMetadata(const AppState& state, JsonLayout layout);
// The same with one more member, whose name sorts between "projectSecretUses" and "secrets" and whose value
// `writeMember` writes: one pass of the text writer, no tree and no second copy of the document.
std::string encodeMetadata(const AppState& state, JsonLayout layout, std::string_view memberName,
                           const std::function<void(JsonTextWriter&)>& writeMember);
AppState decodeAppState(std::string_view text);
// The bytes the event takes in a compact document, counted without writing them.
std::size_t encodedSize(const AuditEvent& event);

// The member names of the document, the only names that a decoding error quotes.
std::span<const std::string_view> memberNames();

} // namespace quorvel::AppStateJson
