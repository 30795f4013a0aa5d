#include "core/storage/SaveNote.hpp"

#include "core/support/Json.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace quorvel {

namespace {

// The note's own version: a reader settles only the notes of a version it knows.
constexpr std::string_view format = "1";

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// As every text of the metadata file, numbers are written as text.
std::string stampText(const FileStamp& stamp) {
    return std::to_string(stamp.device) + ":" + std::to_string(stamp.inode) + ":" +
           std::to_string(stamp.size) + ":" + std::to_string(stamp.modifiedNs) + ":" +
           std::to_string(stamp.changedNs);
}

FileStamp parseStamp(const JsonReader& reader) {
    const std::string text = reader.string();
    FileStamp stamp;
    std::uint64_t* unsignedParts[] = {&stamp.device, &stamp.inode, &stamp.size};
    std::int64_t* signedParts[] = {&stamp.modifiedNs, &stamp.changedNs};
    std::size_t offset = 0;
    const auto next = [&]() -> std::string {
        const std::size_t end = text.find(':', offset);
        std::string part = text.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
        offset = end == std::string::npos ? text.size() + 1 : end + 1;
        if (part.empty() || part.find_first_not_of("-0123456789") != std::string::npos)
            reader.fail("is not a file stamp");
        return part;
    };
    try {
        for (auto* part : unsignedParts)
            *part = std::stoull(next());
        for (auto* part : signedParts)
            *part = std::stoll(next());
    } catch (const std::logic_error&) {
        reader.fail("is not a file stamp");
    }
    if (offset <= text.size())
        reader.fail("is not a file stamp");
    return stamp;
}

nlohmann::json encodeKeys(const std::vector<std::string>& keys) {
    return nlohmann::json(keys);
}

std::vector<std::string> decodeKeys(const JsonReader& reader) {
    return reader.arrayOrEmpty([](const JsonReader& key) { return key.string(); });
}

nlohmann::json encode(const SaveNote::File& file) {
    nlohmann::json out = {{"vaultID", toJson(file.vaultID)},
                          {"folder", file.folder},
                          {"name", file.name},
                          {"upsertingKeys", encodeKeys(file.upsertingKeys)},
                          {"removingKeys", encodeKeys(file.removingKeys)},
                          {"createdFolders", encodeKeys(file.createdFolders)}};
    if (file.newVault)
        out["newVault"] = "true";
    if (file.before)
        out["before"] = stampText(*file.before);
    return out;
}

SaveNote::File decodeFile(const JsonReader& r) {
    r.requireObject();
    SaveNote::File file;
    file.vaultID = r["vaultID"].uuid();
    file.newVault = r["newVault"].optionalString() == "true";
    file.folder = r["folder"].string();
    file.name = r["name"].string();
    file.upsertingKeys = decodeKeys(r["upsertingKeys"]);
    file.removingKeys = decodeKeys(r["removingKeys"]);
    if (!r["before"].isAbsent())
        file.before = parseStamp(r["before"]);
    file.createdFolders = decodeKeys(r["createdFolders"]);
    return file;
}

SaveNote decodeNote(const JsonReader& r) {
    r.requireObject();
    if (r["format"].optionalString() != format)
        r.fail("is of a format this version does not know");
    return {r["eventID"].uuid(), r["files"].array(decodeFile)};
}

} // namespace

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                     nanoseconds(info.st_ctim)};
}

namespace SaveNoteJson {

nlohmann::json encode(const SaveNotes& notes) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& note : notes.notes) {
        nlohmann::json files = nlohmann::json::array();
        for (const auto& file : note.files)
            files.push_back(quorvel::encode(file));
        out.push_back({{"format", format}, {"eventID", toJson(note.eventID)}, {"files", std::move(files)}});
    }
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
