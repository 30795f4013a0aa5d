#include "core/model/AppStateJson.hpp"

namespace quorvel::AppStateJson {

using nlohmann::json;

json encode(const EnvVariable& v) {
    return {{"id", toJson(v.id)},
            {"key", v.key},
            {"value", v.value},
            {"scope", v.scope},
            {"updatedAt", toJson(v.updatedAt)}};
}

json encode(const EnvVault& v) {
    json variables = json::array();
    for (const auto& variable : v.variables)
        variables.push_back(encode(variable));
    json out = {{"id", toJson(v.id)},
                {"name", v.name},
                {"projectPath", v.projectPath},
                {"variables", std::move(variables)},
                {"updatedAt", toJson(v.updatedAt)}};
    if (v.dotenvFileName)
        out["dotenvFileName"] = *v.dotenvFileName;
    return out;
}

json encode(const SecretRecord& s) {
    json out = {{"id", toJson(s.id)},
                {"key", s.key},
                {"value", s.value},
                {"scope", s.scope},
                {"valueFingerprint", s.valueFingerprint},
                {"updatedAt", toJson(s.updatedAt)}};
    if (s.source)
        out["source"] = *s.source;
    return out;
}

json encode(const ProjectSecretUse& u) {
    json out = {
        {"id", toJson(u.id)}, {"projectPath", u.projectPath},       {"dotenvFileName", u.dotenvFileName},
        {"key", u.key},       {"importedAt", toJson(u.importedAt)}, {"lastSeenAt", toJson(u.lastSeenAt)}};
    if (u.secretID)
        out["secretID"] = toJson(*u.secretID);
    return out;
}

json encode(const AuditEvent& e) {
    json details = json::object();
    for (const auto& [name, value] : e.details)
        details[name] = value;
    return {{"id", toJson(e.id)},
            {"type", std::string(storedText(e.type))},
            {"occurredAt", toJson(e.occurredAt)},
            {"summary", e.summary},
            {"details", std::move(details)}};
}

namespace {

template <typename T> json encodeList(const std::vector<T>& items) {
    json out = json::array();
    for (const auto& item : items)
        out.push_back(encode(item));
    return out;
}

} // namespace

json encode(const AppState& s) {
    return {{"vaults", encodeList(s.vaults)},
            {"secrets", encodeList(s.secrets)},
            {"projectSecretUses", encodeList(s.projectSecretUses)},
            {"auditEvents", encodeList(s.auditEvents)}};
}

EnvVariable decodeEnvVariable(const JsonReader& r) {
    r.requireObject();
    return {r["id"].uuid(), r["key"].string(), r["value"].string(), r["scope"].string(),
            r["updatedAt"].date()};
}

EnvVault decodeEnvVault(const JsonReader& r) {
    r.requireObject();
    return {r["id"].uuid(),
            r["name"].string(),
            r["projectPath"].string(),
            r["dotenvFileName"].optionalString(),
            r["variables"].array(decodeEnvVariable),
            r["updatedAt"].date()};
}

SecretRecord decodeSecretRecord(const JsonReader& r) {
    r.requireObject();
    return {r["id"].uuid(),
            r["key"].string(),
            r["value"].string(),
            r["scope"].string(),
            r["valueFingerprint"].string(),
            r["source"].optionalString(),
            r["updatedAt"].date()};
}

ProjectSecretUse decodeProjectSecretUse(const JsonReader& r) {
    r.requireObject();
    return {r["id"].uuid(),        r["projectPath"].string(),    r["dotenvFileName"].string(),
            r["key"].string(),     r["secretID"].optionalUuid(), r["importedAt"].date(),
            r["lastSeenAt"].date()};
}

AuditEvent decodeAuditEvent(const JsonReader& r) {
    r.requireObject();
    const JsonReader typeReader = r["type"];
    const auto type = eventTypeFromStoredText(typeReader.string());
    if (!type)
        typeReader.fail("is not a known event type");
    return {r["id"].uuid(), *type, r["occurredAt"].date(), r["summary"].string(), r["details"].stringMap()};
}

AppState decodeAppState(const JsonReader& r) {
    r.requireObject();
    return {r["vaults"].arrayOrEmpty(decodeEnvVault), r["secrets"].arrayOrEmpty(decodeSecretRecord),
            r["projectSecretUses"].arrayOrEmpty(decodeProjectSecretUse),
            r["auditEvents"].arrayOrEmpty(decodeAuditEvent)};
}

std::string encodeAppState(const AppState& state, JsonLayout layout) {
    return writeJsonDocument(encode(state), layout);
}

AppState decodeAppState(std::string_view text) {
    const json document = parseJsonDocument(text);
    return decodeAppState(JsonReader(document));
}

} // namespace quorvel::AppStateJson
