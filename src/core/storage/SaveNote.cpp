#include "core/storage/SaveNote.hpp"

#include "core/support/Json.hpp"

namespace quorvel {

namespace {

// The note's own version: a reader settles only the notes of a version it knows. The previous release
// wrote "1", without fingerprints; such a note is read and written back as it was written.
constexpr std::string_view format = "2";
constexpr std::string_view keysOnlyFormat = "1";

nlohmann::json encodeKeys(const std::vector<std::string>& keys) {
    return nlohmann::json(keys);
}

std::vector<std::string> decodeKeys(const JsonReader& reader) {
    return reader.arrayOrEmpty([](const JsonReader& key) { return key.string(); });
}

nlohmann::json encode(const SaveNote::File& file, bool fingerprinted) {
    nlohmann::json out = {{"vaultID", toJson(file.vaultID)},
                          {"folder", file.folder},
                          {"name", file.name},
                          {"upsertingKeys", encodeKeys(file.upsertingKeys)},
                          {"removingKeys", encodeKeys(file.removingKeys)},
                          {"createdFolders", encodeKeys(file.createdFolders)}};
    if (file.existed)
        out["existed"] = "true";
    if (file.backup)
        out["backup"] = *file.backup;
    if (file.kept)
        out["kept"] = *file.kept;
    if (file.oldSha256)
        out["oldSHA256"] = *file.oldSha256;
    if (fingerprinted)
        out["newSHA256"] = file.newSha256;
    return out;
}

SaveNote::File decodeFile(const JsonReader& r, bool fingerprinted) {
    r.requireObject();
    SaveNote::File file;
    file.vaultID = r["vaultID"].uuid();
    file.folder = r["folder"].string();
    file.name = r["name"].string();
    file.upsertingKeys = decodeKeys(r["upsertingKeys"]);
    file.removingKeys = decodeKeys(r["removingKeys"]);
    file.existed = r["existed"].optionalString() == "true";
    file.createdFolders = decodeKeys(r["createdFolders"]);
    if (!fingerprinted) {
        file.backup = r["backup"].optionalString();
        return file;
    }
    file.kept = r["kept"].optionalString();
    file.oldSha256 = r["oldSHA256"].optionalString();
    file.newSha256 = r["newSHA256"].string();
    return file;
}

SaveNote decodeNote(const JsonReader& r) {
    r.requireObject();
    const auto written = r["format"].optionalString();
    const bool fingerprinted = written == format;
    if (!fingerprinted && written != keysOnlyFormat)
        r.fail("is of a format this version does not know");
    return {r["eventID"].uuid(),
            r["files"].array([&](const JsonReader& file) { return decodeFile(file, fingerprinted); }),
            fingerprinted};
}

} // namespace

namespace SaveNoteJson {

nlohmann::json encode(const SaveNote& note) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : note.files)
        files.push_back(quorvel::encode(file, note.fingerprinted));
    return {{"format", note.fingerprinted ? format : keysOnlyFormat},
            {"eventID", toJson(note.eventID)},
            {"files", std::move(files)}};
}

nlohmann::json encode(const SaveNotes& notes) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& note : notes.notes)
        out.push_back(encode(note));
    for (const auto& kept : notes.unreadable)
        out.push_back(kept);
    return out;
}

SaveNotes decode(const nlohmann::json& member) {
    SaveNotes notes;
    if (member.is_null())
        return notes;
    if (!member.is_array()) {
        notes.unreadable.push_back(member);
        return notes;
    }
    for (const auto& entry : member) {
        try {
            notes.notes.push_back(decodeNote(JsonReader(entry)));
        } catch (const JsonDecodingError&) {
            notes.unreadable.push_back(entry);
        }
    }
    return notes;
}

} // namespace SaveNoteJson

} // namespace quorvel
