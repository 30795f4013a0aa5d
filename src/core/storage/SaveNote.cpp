/*
 * Turns save notes into JSON and back. Writing goes through the caller's JsonTextWriter: the
 * readable notes come first, then the unreadable ones as raw bytes, and each note's fingerprinted
 * flag chooses its format "2" or "1". Reading splits the notes' member into one span per entry and
 * checks each span's depth before building any tree. It then parses each entry on its own and
 * sorts the failures into kept bytes or set-aside text.
 */
#include "core/storage/SaveNote.hpp"

#include "core/support/Json.hpp"
#include "core/support/JsonSpans.hpp"

#include <nlohmann/json.hpp>

namespace quorvel {

namespace {

// The note's own version: a reader settles only the notes of a version it knows. The previous release
// wrote "1", without fingerprints; such a note is read and written back as it was written.
constexpr std::string_view format = "2";
constexpr std::string_view keysOnlyFormat = "1";

std::vector<std::string> decodeKeys(const JsonReader& reader) {
    return reader.arrayOrEmpty([](const JsonReader& key) { return key.string(); });
}

void writeStrings(JsonTextWriter& w, std::string_view name, const std::vector<std::string>& texts) {
    w.key(name);
    w.beginArray();
    for (const auto& text : texts)
        w.string(text);
    w.endArray();
}

void writeOptional(JsonTextWriter& w, std::string_view name, const std::optional<std::string>& text) {
    if (!text)
        return;
    w.key(name);
    w.string(*text);
}

// Members in sorted order, as the writer needs them.
void writeFile(JsonTextWriter& w, const SaveNote::File& file, bool fingerprinted) {
    w.beginObject();
    writeOptional(w, "backup", file.backup);
    writeStrings(w, "createdFolders", file.createdFolders);
    // Written only when true, and as the string "true"; decodeFile reads anything else, including
    // no member, as false.
    if (file.existed) {
        w.key("existed");
        w.string("true");
    }
    w.key("folder");
    w.string(file.folder);
    writeOptional(w, "kept", file.kept);
    w.key("name");
    w.string(file.name);
    // Format "1" notes never had this member, so leaving it out writes them back in their own
    // shape.
    if (fingerprinted) {
        w.key("newSHA256");
        w.string(file.newSha256);
    }
    writeOptional(w, "oldSHA256", file.oldSha256);
    writeStrings(w, "removingKeys", file.removingKeys);
    writeStrings(w, "upsertingKeys", file.upsertingKeys);
    w.key("vaultID");
    w.uuid(file.vaultID);
    w.endObject();
}

void writeNote(JsonTextWriter& w, const SaveNote& note) {
    w.beginObject();
    w.key("eventID");
    w.uuid(note.eventID);
    w.key("files");
    w.beginArray();
    for (const auto& file : note.files)
        writeFile(w, file, note.fingerprinted);
    w.endArray();
    w.key("format");
    w.string(note.fingerprinted ? format : keysOnlyFormat);
    w.endObject();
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
    // A previous-release note keeps only its backup name; kept and the fingerprints are not looked
    // for.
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
    // A note with no format member matches neither version and fails as well.
    const bool fingerprinted = written == format;
    if (!fingerprinted && written != keysOnlyFormat)
        r.fail("is of a format this version does not know");
    return {r["eventID"].uuid(),
            r["files"].array([&](const JsonReader& file) { return decodeFile(file, fingerprinted); }),
            fingerprinted};
}

} // namespace

namespace SaveNoteJson {

void write(JsonTextWriter& writer, const SaveNotes& notes) {
    writer.beginArray();
    for (const auto& note : notes.notes)
        writeNote(writer, note);
    // The unreadable notes always follow the readable ones, so an array [damaged, good] comes back
    // as [good, damaged].
    for (const auto& kept : notes.unreadable)
        writer.raw(kept);
    writer.endArray();
}

std::string encode(const SaveNotes& notes, JsonLayout layout) {
    return writeJsonText(layout, [&](JsonTextWriter& writer) { write(writer, notes); });
}

std::string encode(const SaveNote& note) {
    return writeJsonText(JsonLayout::compact, [&](JsonTextWriter& writer) { writeNote(writer, note); });
}

SaveNotes decode(std::string_view text, const SetAside& setAside) {
    SaveNotes notes;
    const auto whole = jsonspans::value(text);
    if (!whole)
        return notes;
    // An array gives one entry per element, and a bare null gives none. Any other value, such as
    // {"a":1}, is a single entry that decodeNote then rejects.
    std::vector<jsonspans::Span> entries;
    if (const auto elements = jsonspans::elements(text, *whole))
        entries = *elements;
    else if (text.substr(whole->begin, 4) != "null")
        entries.push_back(*whole);
    for (const auto& span : entries) {
        const std::string_view entry = span.of(text);
        // Judged on its text before any tree is made of it: a tree as deep as the entry would be copied,
        // compared and written by recursion.
        if (span.depth > maxDepth) {
            notes.setAside.push_back(
                setAside(entry, "is nested deeper than " + std::to_string(maxDepth) + " levels"));
            continue;
        }
        try {
            // Each entry is parsed alone, so one damaged note does not keep the others from being
            // read.
            const nlohmann::json tree = parseJsonDocument(entry);
            notes.notes.push_back(decodeNote(JsonReader(tree)));
        } catch (const JsonDecodingError& error) {
            // Valid JSON that decodeNote refuses, such as a note of format "3", is kept minified
            // for the version that wrote it. Text that is not JSON, or an unreadable entry larger
            // than maxUnreadableSize, goes to setAside instead.
            if (entry.size() > maxUnreadableSize)
                notes.setAside.push_back(setAside(entry, "cannot be read and takes more than " +
                                                             std::to_string(maxUnreadableSize) + " bytes"));
            else if (!nlohmann::json::accept(entry))
                notes.setAside.push_back(setAside(entry, "is not JSON"));
            else
                notes.unreadable.push_back(jsonspans::minified(entry));
        }
    }
    return notes;
}

} // namespace SaveNoteJson

} // namespace quorvel
