/*
 * Encodes the persisted state as JSON and decodes it again. One set of write templates describes
 * every record: with JsonTextWriter they produce text, with JsonTreeBuilder a json tree, and a
 * withValues flag lets the same code write the metadata document straight from the full state.
 * Decoding goes through JsonReader with one function per record, and top-level arrays that are
 * absent decode as empty. Each writer receives begin, key and end calls in strictly nested order.
 */
#include "core/model/AppStateJson.hpp"

#include <cassert>
#include <type_traits>

namespace quorvel::AppStateJson {

using nlohmann::json;

namespace {

// Each record is described once, for the text writer and for the tree builder alike. Members are given in
// sorted order, the order in which the documents have always been written. Every overload is declared
// before the templates that call it: the records' namespace is not searched for them.
template <typename Writer> void write(Writer& w, const std::string& text) {
    w.string(text);
}
template <typename Writer> void write(Writer& w, const Uuid& id) {
    w.uuid(id);
}
template <typename Writer> void write(Writer& w, Date date) {
    w.date(date);
}
template <typename Writer> void write(Writer& w, const EnvVariable& v);
template <typename Writer> void write(Writer& w, const EnvVault& v);
template <typename Writer> void write(Writer& w, const SecretRecord& s);
template <typename Writer> void write(Writer& w, const ProjectSecretUse& u);
template <typename Writer> void write(Writer& w, const AuditEvent& e);
template <typename Writer> void write(Writer& w, const std::map<std::string, std::string>& details);

// Each element goes through the overload for its own type.
template <typename Writer, typename T> void write(Writer& w, const std::vector<T>& items) {
    w.beginArray();
    for (const auto& item : items)
        write(w, item);
    w.endArray();
}

template <typename Writer, typename T> void member(Writer& w, std::string_view name, const T& value) {
    w.key(name);
    write(w, value);
}

// An absent optional member is left out, never written as null.
template <typename Writer, typename T>
void member(Writer& w, std::string_view name, const std::optional<T>& value) {
    // A present value goes to the plain overload, so an optional string is written as an ordinary
    // string.
    if (value)
        member(w, name, *value);
}

// Without values, a variable, vault or state is written as the metadata file holds it (every value and
// secret left empty) straight from the full state, without a redacted copy of it.
// Both sides of each choice below are lvalues, so that neither is copied.
const std::string noValue;
// Empty objects that live for the whole program, so the conditional expressions below can bind to
// them by reference.
const std::vector<SecretRecord> noSecrets;

template <typename Writer> void writeVariable(Writer& w, const EnvVariable& v, bool withValue) {
    w.beginObject();
    member(w, "id", v.id);
    member(w, "key", v.key);
    member(w, "scope", v.scope);
    member(w, "updatedAt", v.updatedAt);
    // Without values the member is written as an empty string rather than left out, so the
    // metadata keeps the same shape.
    member(w, "value", withValue ? v.value : noValue);
    w.endObject();
}

template <typename Writer> void write(Writer& w, const EnvVariable& v) {
    writeVariable(w, v, true);
}

template <typename Writer> void writeVault(Writer& w, const EnvVault& v, bool withValues) {
    w.beginObject();
    member(w, "dotenvFileName", v.dotenvFileName);
    member(w, "id", v.id);
    member(w, "name", v.name);
    member(w, "projectPath", v.projectPath);
    member(w, "updatedAt", v.updatedAt);
    // Variables are written here rather than through the vector overload, so that withValues
    // reaches each of them.
    w.key("variables");
    w.beginArray();
    for (const auto& variable : v.variables)
        writeVariable(w, variable, withValues);
    w.endArray();
    w.endObject();
}

template <typename Writer> void write(Writer& w, const EnvVault& v) {
    writeVault(w, v, true);
}

template <typename Writer> void write(Writer& w, const SecretRecord& s) {
    w.beginObject();
    member(w, "id", s.id);
    member(w, "key", s.key);
    member(w, "scope", s.scope);
    member(w, "source", s.source);
    member(w, "updatedAt", s.updatedAt);
    member(w, "value", s.value);
    member(w, "valueFingerprint", s.valueFingerprint);
    w.endObject();
}

template <typename Writer> void write(Writer& w, const ProjectSecretUse& u) {
    w.beginObject();
    member(w, "dotenvFileName", u.dotenvFileName);
    member(w, "id", u.id);
    member(w, "importedAt", u.importedAt);
    member(w, "key", u.key);
    member(w, "lastSeenAt", u.lastSeenAt);
    member(w, "projectPath", u.projectPath);
    member(w, "secretID", u.secretID);
    w.endObject();
}

// A std::map iterates in the order the library writes members in.
template <typename Writer> void write(Writer& w, const std::map<std::string, std::string>& details) {
    w.beginObject();
    for (const auto& [name, value] : details)
        member(w, name, value);
    w.endObject();
}

template <typename Writer> void write(Writer& w, const AuditEvent& e) {
    w.beginObject();
    member(w, "details", e.details);
    member(w, "id", e.id);
    member(w, "occurredAt", e.occurredAt);
    member(w, "summary", e.summary);
    w.key("type");
    // Written as its stored text, the text decodeAuditEvent maps back through
    // eventTypeFromStoredText.
    w.string(storedText(e.type));
    w.endObject();
}

// A member the document's records do not describe, placed where the sorted order puts it.
struct ExtraMember {
    std::string_view name;
    // Null means there is no extra member; the function pointed to must outlive the write.
    const std::function<void(JsonTextWriter&)>* write = nullptr;
};

template <typename Writer>
void writeState(Writer& w, const AppState& s, bool withValues, const ExtraMember& extra = {}) {
    w.beginObject();
    member(w, "auditEvents", s.auditEvents);
    member(w, "projectSecretUses", s.projectSecretUses);
    // Only the text writer can take the extra member, since its function takes a JsonTextWriter;
    // for the tree builder this branch is compiled out.
    if constexpr (std::is_same_v<Writer, JsonTextWriter>) {
        if (extra.write) {
            // Placed between projectSecretUses and secrets, so its name must sort between them, as
            // encodeMetadata asserts.
            w.key(extra.name);
            (*extra.write)(w);
        }
    }
    // Without values, "secrets" is still written, as an empty array.
    member(w, "secrets", withValues ? s.secrets : noSecrets);
    w.key("vaults");
    w.beginArray();
    for (const auto& vault : s.vaults)
        writeVault(w, vault, withValues);
    w.endArray();
    w.endObject();
}

template <typename Writer> void write(Writer& w, const AppState& s) {
    writeState(w, s, true);
}

// Runs the same writer calls into a builder and returns the finished tree.
template <typename T> json tree(const T& record) {
    JsonTreeBuilder builder;
    write(builder, record);
    return builder.take();
}

// The names an error message may quote: the document's own member names.
// clang-format off
constexpr std::string_view documentMemberNames[] = {
    "auditEvents", "projectSecretUses", "secrets", "vaults",
    "dotenvFileName", "id", "name", "projectPath", "updatedAt", "variables",
    "key", "value", "scope", "valueFingerprint", "source",
    "importedAt", "lastSeenAt", "secretID",
    "details", "occurredAt", "summary", "type"};
// clang-format on

} // namespace

json encode(const EnvVariable& variable) {
    return tree(variable);
}
json encode(const EnvVault& vault) {
    return tree(vault);
}
json encode(const SecretRecord& secret) {
    return tree(secret);
}
json encode(const ProjectSecretUse& use) {
    return tree(use);
}
json encode(const AuditEvent& event) {
    return tree(event);
}
json encode(const AppState& state) {
    return tree(state);
}

EnvVariable decodeEnvVariable(const JsonReader& r) {
    r.requireObject();
    // The braces follow the record's member order, which differs from the sorted order used when
    // writing.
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
    // secretID may be absent, matching the optional member that writing leaves out.
    return {r["id"].uuid(),        r["projectPath"].string(),    r["dotenvFileName"].string(),
            r["key"].string(),     r["secretID"].optionalUuid(), r["importedAt"].date(),
            r["lastSeenAt"].date()};
}

AuditEvent decodeAuditEvent(const JsonReader& r) {
    r.requireObject();
    // The reader is kept so that the failure below is reported against the type member.
    const JsonReader typeReader = r["type"];
    const auto type = eventTypeFromStoredText(typeReader.string());
    if (!type)
        typeReader.fail("is not a known event type");
    return {r["id"].uuid(), *type, r["occurredAt"].date(), r["summary"].string(), r["details"].stringMap()};
}

AppState decodeAppState(const JsonReader& r) {
    r.requireObject();
    // A document without one of these arrays still loads, with that list empty.
    return {r["vaults"].arrayOrEmpty(decodeEnvVault), r["secrets"].arrayOrEmpty(decodeSecretRecord),
            r["projectSecretUses"].arrayOrEmpty(decodeProjectSecretUse),
            r["auditEvents"].arrayOrEmpty(decodeAuditEvent)};
}

std::string encodeAppState(const AppState& state, JsonLayout layout) {
    // The full document, values and secrets included.
    return writeJsonText(layout, [&](JsonTextWriter& writer) { write(writer, state); });
}

std::string encodeMetadata(const AppState& state, JsonLayout layout) {
    // The same state writer with withValues false: values and secrets empty, and no redacted copy
    // is built.
    return writeJsonText(layout, [&](JsonTextWriter& writer) { writeState(writer, state, false); });
}

std::string encodeMetadata(const AppState& state, JsonLayout layout, std::string_view memberName,
                           const std::function<void(JsonTextWriter&)>& writeMember) {
    // A name such as "revision" passes, while "auditLog" does not; the check is left out when
    // NDEBUG is defined.
    assert(memberName > "projectSecretUses" && memberName < "secrets");
    return writeJsonText(layout, [&](JsonTextWriter& writer) {
        writeState(writer, state, false, {memberName, &writeMember});
    });
}

AppState decodeAppState(std::string_view text) {
    // The document's member names go to the parser, which may quote them in an error message.
    const json document = parseJsonDocument(text, documentMemberNames);
    return decodeAppState(JsonReader(document));
}

std::size_t encodedSize(const AuditEvent& event) {
    // Writes the event with the compact layout and returns the size the writer counted.
    JsonTextWriter counter(JsonLayout::compact, nullptr);
    write(counter, event);
    return counter.size();
}

std::span<const std::string_view> memberNames() {
    // A view of the static array, valid for the whole run of the program.
    return documentMemberNames;
}

} // namespace quorvel::AppStateJson
