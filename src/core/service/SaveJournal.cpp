#include "core/service/SaveJournal.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/service/WipedSelection.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Sha256.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

namespace fs = std::filesystem;

void requirePlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw QuorvelError::invalidRequest("The tracked file name " + name + " is not a plain file name.");
}

namespace {

constexpr files::Directory::Links noLinks = files::Directory::Links::refuse;

// A kept text is named "<UUID>.kept" (upper-case, as Uuid writes it); nothing else is ever read back.
constexpr std::string_view keptSuffix = ".kept";

std::string newKeptName() {
    return Uuid::random().toString() + std::string(keptSuffix);
}

bool isKeptName(std::string_view name) {
    if (name.size() != Uuid::textLength + keptSuffix.size() || !name.ends_with(keptSuffix))
        return false;
    const std::string_view id = name.substr(0, Uuid::textLength);
    const auto parsed = Uuid::parse(id);
    return parsed && parsed->toString() == id;
}

// The previous release named the second name of a file's old text "<name>.quorvel-backup-" and the first
// eight characters of an upper-case UUID.
bool isBackupName(const std::string& name, std::string_view backup) {
    constexpr std::string_view marker = ".quorvel-backup-";
    if (backup.size() != name.size() + marker.size() + 8 || !backup.starts_with(name) ||
        backup.substr(name.size(), marker.size()) != marker)
        return false;
    return backup.substr(name.size() + marker.size()).find_first_not_of("0123456789ABCDEF") ==
           std::string_view::npos;
}

bool isFingerprint(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && text::isValidUtf8(name) &&
           !files::isTemporaryFileName(name);
}

bool isPlainAbsoluteFolder(const std::string& folder) {
    const fs::path path(folder);
    return path.is_absolute() && folder.find('\0') == std::string::npos && text::isValidUtf8(folder) &&
           path.lexically_normal().string() == folder && (folder == "/" || folder.back() != '/');
}

// The folders a save makes for a file are its project folder and the missing ones above it, the deepest
// first: a list that is anything else did not come from a save.
bool isCreatedChain(const std::string& folder, const std::vector<std::string>& created) {
    fs::path expected(folder);
    for (const auto& made : created) {
        if (expected == expected.parent_path() || made != expected.string())
            return false;
        expected = expected.parent_path();
    }
    return true;
}

// What makes a file of a note unusable, before anything it names is looked at.
std::optional<std::string> problemOf(const SaveNote::File& file, bool fingerprinted) {
    if (!isPlainName(file.name))
        return "a tracked file name that is not one plain file name";
    if (!isPlainAbsoluteFolder(file.folder))
        return "a project folder that is not a plain absolute path";
    if (!fingerprinted) {
        if (file.backup && (!file.existed || !isBackupName(file.name, *file.backup)))
            return "a backup of the old text that Quorvel does not write";
    } else if (file.kept && (!file.existed || !isKeptName(*file.kept))) {
        return "a kept old text that Quorvel does not write";
    } else if (!isFingerprint(file.newSha256) || file.existed != file.oldSha256.has_value() ||
               (file.oldSha256 && !isFingerprint(*file.oldSha256))) {
        return "a fingerprint that is not one";
    }
    if (!isCreatedChain(file.folder, file.createdFolders))
        return "a created folder that is not its project folder or one above it";
    return std::nullopt;
}

// A vault's project folder as a note names it: "~" expanded, without "." or a trailing slash. A folder that
// is not absolute stays so, and a note naming it is never used.
fs::path noteFolderOf(const std::string& projectPath) {
    std::string folder = fs::path(paths::expandTilde(projectPath)).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool tracks(const EnvVault& vault, const SaveNote::File& file) {
    return vault.dotenvFileName && *vault.dotenvFileName == file.name &&
           noteFolderOf(vault.projectPath) == file.folder;
}

const EnvVault* vaultOf(const AppState& state, const Uuid& id) {
    for (const auto& vault : state.vaults)
        if (vault.id == id)
            return &vault;
    return nullptr;
}

// A file of a vault that the item or the state before knows must be that vault's tracked file there. A
// vault that neither knows is one the save itself made, or one removed since: nothing but the save's own
// exact text is ever undone for it.
std::optional<std::string> vaultProblemOf(const SaveNote& note, const AppState& loaded,
                                          const AppState& before) {
    for (const auto& file : note.files) {
        const EnvVault* now = vaultOf(loaded, file.vaultID);
        const EnvVault* then = vaultOf(before, file.vaultID);
        if ((now || then) && !(now && tracks(*now, file)) && !(then && tracks(*then, file)))
            return "the file " + (fs::path(file.folder) / file.name).string() +
                   ", which its vault does not track";
    }
    return std::nullopt;
}

// The previous release wrote a project folder as the vault named it, a trailing slash and all.
std::string normalFolder(const std::string& folder) {
    std::string normal = fs::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// Whether every line of `part` but those of `keys` is a line of `whole` (each as often).
bool holdsEveryLineOf(std::string_view whole, std::string_view part, const std::set<std::string>& keys) {
    const WipedString wholeText(DotenvCodec::patch(whole, {}, keys));
    const WipedString partText(DotenvCodec::patch(part, {}, keys));
    std::multiset<std::string_view> lines;
    for (const auto& line : DotenvCodec::splitPhysicalLines(wholeText))
        lines.insert(line.text);
    for (const auto& line : DotenvCodec::splitPhysicalLines(partText)) {
        const auto found = lines.find(line.text);
        if (found == lines.end())
            return false;
        lines.erase(found);
    }
    return true;
}

bool sameFile(const files::Directory& folder, const std::string& one, const std::string& other) {
    struct stat a {};
    struct stat b {};
    return ::fstatat(folder.fd(), one.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(folder.fd(), other.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts)
        out += (out.empty() ? "" : ", ") + text;
    return out;
}

std::vector<std::string> keysOf(const SaveNote::File& file) {
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const auto* list : {&file.upsertingKeys, &file.removingKeys})
        for (const auto& key : *list)
            if (seen.insert(text::toNfc(key)).second)
                keys.push_back(key);
    return keys;
}

// What a settlement did with the lines of a save's keys.
struct Followed {
    bool changed = false;
    std::vector<std::string> fromItem; // the item's value
    std::vector<std::string> fromOld;  // the old text's lines
    std::vector<std::string> removed;  // no line
    std::vector<std::string> left;     // as they were: the old text is not at hand
    std::vector<std::string> edited;   // as they were: the user changed them since
};

// Whether both texts give the key the same value, or neither has it.
bool sameValue(std::string_view one, std::string_view other, const std::string& key) {
    const auto valueIn = [&](std::string_view text) {
        const WipedSelection variables{DotenvCodec::parse(text, "project")};
        std::optional<WipedString> value;
        for (const auto& variable : variables.variables)
            if (text::canonicallyEqual(variable.key, key))
                value.emplace(std::string(variable.value));
        return value;
    };
    const auto a = valueIn(one);
    const auto b = valueIn(other);
    return a.has_value() == b.has_value() && (!a || a->str() == b->str());
}

// The keys' lines in the file follow `vault`: its value where it holds the key. A key it lacks takes its
// lines from the old text; it has none where the old text has none, or where the save that reached the item
// removed it (`gone`); without the old text at hand its lines stay. Every other line stays byte for byte.
Followed followVault(FileAccess& files, const files::Directory& folder, const std::string& name,
                     const std::optional<WipedString>& current, const EnvVault* vault,
                     const std::vector<std::string>& keys, const std::optional<std::string_view>& old,
                     const std::set<std::string>& gone) {
    Followed followed;
    WipedSelection upserting{{}};
    std::set<std::string> removing;
    const WipedSelection oldLines{old ? DotenvCodec::parse(*old, "project") : std::vector<EnvVariable>{}};
    for (const auto& key : keys) {
        const auto heldIn = [&](const std::vector<EnvVariable>& variables) {
            const EnvVariable* held = nullptr;
            // The last of a key is the one readers take.
            for (const auto& variable : variables)
                if (text::canonicallyEqual(variable.key, key))
                    held = &variable;
            return held;
        };
        if (const EnvVariable* held = vault ? heldIn(vault->variables) : nullptr) {
            upserting.variables.push_back(*held);
            followed.fromItem.push_back(key);
        } else if (gone.contains(key)) {
            removing.insert(key);
            followed.removed.push_back(key);
        } else if (!old) {
            followed.left.push_back(key);
        } else if (const EnvVariable* before = heldIn(oldLines.variables)) {
            if (DotenvCodec::isWritableValue(before->value)) {
                upserting.variables.push_back(*before);
                followed.fromOld.push_back(key);
            } else {
                followed.left.push_back(key);
            }
        } else {
            removing.insert(key);
            followed.removed.push_back(key);
        }
    }
    const WipedString patched(DotenvCodec::patch(current ? std::string_view(*current) : std::string_view(),
                                                 upserting.variables, removing));
    if (current && current->str() == patched.str())
        return followed;
    requireReadableSize(patched.str(), "Settling the save would make " + (folder.path() / name).string());
    files.writeAtomically(folder, name, patched.str(), files::ModePolicy::keepExisting);
    followed.changed = true;
    return followed;
}

std::string keysChangedSentence(const fs::path& path, const Followed& followed, std::string_view why) {
    std::string out = path.string() + " " + std::string(why) + "; only its lines of ";
    bool first = true;
    const auto clause = [&](const std::vector<std::string>& keys, std::string_view what) {
        if (keys.empty())
            return;
        out += (first ? "" : ", its lines of ") + joined(keys) + " " + std::string(what);
        first = false;
    };
    clause(followed.fromItem, "were set back to what the system keyring holds");
    clause(followed.fromOld, "were set back to what the file held before that save");
    clause(followed.removed, "were removed");
    clause(followed.left, "were left as they are, as the text before that save is missing");
    clause(followed.edited, "were left as they are, as they were changed since");
    return out + ", and every other line was left as it is";
}

std::optional<std::string> fingerprintOf(const std::optional<WipedString>& text) {
    return text ? std::optional<std::string>(sha256Hex(*text)) : std::nullopt;
}

} // namespace

// One tracked file of the save under way.
struct SaveJournal::Planned {
    Uuid vaultID;
    fs::path folderPath;
    std::string name;
    std::optional<files::Directory> folder; // open once it exists
    std::optional<WipedString> original;
    WipedString patched;
    std::vector<fs::path> createdFolders;
    std::vector<std::string> keys;
    std::optional<std::string> kept;
    bool written = false;

    fs::path path() const { return folderPath / name; }
};

struct SaveJournal::Pending {
    std::optional<Uuid> eventID;
    std::vector<Planned> files;
    std::optional<SaveNote> note;
    bool dropped = false;
};

SaveJournal::SaveJournal(std::shared_ptr<FileAccess> files, std::optional<fs::path> keptFolder,
                         std::string notesPlace, Tell tell)
    : files_(std::move(files)), keptFolder_(std::move(keptFolder)), notesPlace_(std::move(notesPlace)),
      tell_(std::move(tell)) {}

SaveJournal::~SaveJournal() = default;

void SaveJournal::tellOnce(const std::string& sentence) {
    if (said_.insert(sentence).second)
        tell_(sentence);
}

void SaveJournal::keepUnread(const SaveNote& note, const std::string& problem) {
    notes_.unreadable.push_back(SaveNoteJson::encode(note));
    tellOnce("A note of a save that did not finish, in " + notesPlace_ + ", names " + problem +
             "; it was kept as it is, and nothing it names was changed");
}

void SaveJournal::take(SaveNotes read) {
    for (const auto& sentence : read.setAside)
        tellOnce(sentence);
    if (!read.unreadable.empty())
        tellOnce("A note of a save that did not finish could not be read by this version of Quorvel (a newer "
                 "version may have written it); it was kept, and the dotenv files it names were left as they "
                 "are");
    notes_ = {{}, std::move(read.unreadable), {}};
    for (auto& note : read.notes) {
        const SaveNote asRead = note;
        if (!note.fingerprinted)
            for (auto& file : note.files) {
                if (file.folder.starts_with('/'))
                    file.folder = normalFolder(file.folder);
                for (auto& made : file.createdFolders)
                    if (made.starts_with('/'))
                        made = normalFolder(made);
            }
        std::optional<std::string> problem;
        for (std::size_t i = 0; !problem && i < note.files.size(); ++i) {
            problem = problemOf(note.files[i], note.fingerprinted);
            for (std::size_t j = 0; !problem && j < i; ++j)
                if (note.files[j].folder == note.files[i].folder && note.files[j].name == note.files[i].name)
                    problem = "one file twice";
        }
        if (problem)
            keepUnread(asRead, *problem);
        else
            notes_.notes.push_back(std::move(note));
    }
}

bool SaveJournal::begin(const std::optional<Uuid>& eventID, const std::vector<Change>& changes) {
    auto pending = std::make_unique<Pending>();
    pending->eventID = eventID;
    for (const auto& change : changes) {
        if (!change.vault.dotenvFileName)
            continue;
        const std::string& name = *change.vault.dotenvFileName;
        requirePlainFileName(name);
        const fs::path folderPath = noteFolderOf(change.vault.projectPath);
        // A file that an earlier part of the same save changes is changed once, from that part's text.
        auto planned = std::find_if(pending->files.begin(), pending->files.end(), [&](const Planned& p) {
            return p.folderPath == folderPath && p.name == name;
        });
        const bool seen = planned != pending->files.end();
        if (!seen) {
            Planned fresh{
                change.vault.id, folderPath, name, std::nullopt, std::nullopt, {}, {}, {}, {}, false};
            for (fs::path folder = folderPath; !folder.empty() && folder != folder.parent_path() &&
                                               files::entryKind(folder) == files::EntryKind::missing;
                 folder = folder.parent_path())
                fresh.createdFolders.push_back(folder);
            if (fresh.createdFolders.empty()) {
                fresh.folder = files_->openFolder(folderPath, noLinks);
                fresh.original = readWipedText(*files_, *fresh.folder, name);
            }
            pending->files.push_back(std::move(fresh));
            planned = std::prev(pending->files.end());
        }
        const std::string_view base = seen                ? std::string_view(planned->patched)
                                      : planned->original ? std::string_view(*planned->original)
                                                          : std::string_view();
        planned->patched = WipedString(DotenvCodec::patch(base, change.upserting, change.removingKeys));
        requireReadableSize(planned->patched.str(),
                            "The change would make the tracked file " + planned->path().string());
        for (const auto& variable : change.upserting)
            planned->keys.push_back(variable.key);
        planned->keys.insert(planned->keys.end(), change.removingKeys.begin(), change.removingKeys.end());
    }
    // A file that keeps its text keeps its bytes, its inode and its modification time.
    std::erase_if(pending->files,
                  [](const Planned& p) { return p.original && p.original->str() == p.patched.str(); });
    pending_ = std::move(pending);
    if (!eventID || pending_->files.empty())
        return false;
    SaveNote note{*eventID, {}};
    for (auto& planned : pending_->files) {
        if (planned.original && keptFolder_)
            planned.kept = newKeptName();
        SaveNote::File file{planned.vaultID,
                            planned.folderPath.string(),
                            planned.name,
                            planned.keys,
                            {},
                            planned.original.has_value(),
                            planned.kept,
                            fingerprintOf(planned.original),
                            sha256Hex(planned.patched),
                            {}};
        for (const auto& made : planned.createdFolders)
            file.createdFolders.push_back(made.string());
        note.files.push_back(std::move(file));
    }
    pending_->note = note;
    notes_.notes.push_back(std::move(note));
    return true;
}

std::optional<files::Directory> SaveJournal::keptTextFolder(bool create) const {
    if (!keptFolder_)
        return std::nullopt;
    if (create)
        files::createPrivateDirectories(*keptFolder_);
    else if (files::entryKind(*keptFolder_) == files::EntryKind::missing)
        return std::nullopt;
    return files_->openFolder(*keptFolder_, noLinks);
}

void SaveJournal::keepOldText(const Planned& planned) const {
    // Written and fsynced before the file is replaced: a kill right after the replacement finds it.
    files_->writeAtomically(*keptTextFolder(true), *planned.kept, planned.original->str(),
                            files::ModePolicy::privateFile);
}

std::optional<WipedString> SaveJournal::readKeptText(const SaveNote::File& file) const {
    if (!file.kept)
        return std::nullopt;
    const auto folder = keptTextFolder(false);
    if (!folder)
        return std::nullopt;
    auto text = readWipedText(*files_, *folder, *file.kept);
    // A kept text that is not what the note says it is was changed since: it is not put anywhere.
    if (!text || sha256Hex(*text) != file.oldSha256)
        return std::nullopt;
    return text;
}

void SaveJournal::dropKeptText(const SaveNote::File& file) const noexcept {
    if (!file.kept)
        return;
    try {
        if (const auto folder = keptTextFolder(false)) {
            files_->removeFile(*folder, *file.kept);
            // A process ended between writing the copy and naming it left this.
            files_->removeStaleTemporaryFiles(*folder, *file.kept);
        }
    } catch (const std::exception&) {
        // Best effort: it holds the file's old text in the program's own folder, which only the user reads.
    }
}

std::optional<WipedString> SaveJournal::readBackup(const files::Directory& folder,
                                                   const SaveNote::File& file) const {
    if (!file.backup || files::entryKindAt(folder, *file.backup) != files::EntryKind::regularFile)
        return std::nullopt;
    try {
        return readWipedText(*files_, folder, *file.backup);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SaveJournal::settleBackup(const files::Directory& folder, const SaveNote::File& file) {
    // A link, a folder or anything else at the name is not the old text the save linked there.
    const auto backup = readBackup(folder, file);
    if (!backup)
        return;
    try {
        const auto current = readWipedText(*files_, folder, file.name);
        const std::vector<std::string> keys = keysOf(file);
        const std::set<std::string> noteKeys(keys.begin(), keys.end());
        // Nothing is lost with it when it holds no line the file lacks but the save's keys: the save never
        // wrote the file (one inode, two names), or the file holds the old text with only those keys changed.
        if (current &&
            (sameFile(folder, file.name, *file.backup) || holdsEveryLineOf(*current, *backup, noteKeys))) {
            files_->removeFile(folder, *file.backup);
            return;
        }
    } catch (const std::exception&) {
    }
    tellOnce("The old text that an earlier version of Quorvel kept for a save of " +
             (fs::path(file.folder) / file.name).string() + " in " +
             (fs::path(file.folder) / *file.backup).string() +
             " holds lines the file does not; it was kept, for you to remove once nothing in it is needed");
}

std::optional<WipedString> SaveJournal::oldTextOf(const files::Directory& folder, const SaveNote::File& file,
                                                  bool fingerprinted) const {
    if (!file.existed)
        return WipedString(std::string());
    return fingerprinted ? readKeptText(file) : readBackup(folder, file);
}

void SaveJournal::followKeys(const files::Directory& folder, const SaveNote::File& file,
                             const std::optional<WipedString>& current, const EnvVault* vault,
                             const std::optional<WipedString>& old, const std::set<std::string>& gone,
                             std::string_view why) {
    const auto followed = followVault(*files_, folder, file.name, current, vault, keysOf(file),
                                      old ? std::optional<std::string_view>(*old) : std::nullopt, gone);
    if (followed.changed)
        tell_(keysChangedSentence(fs::path(file.folder) / file.name, followed, why));
}

void SaveJournal::dropNote(const Uuid& eventID, const std::vector<SaveNote::File>& files) {
    for (const auto& file : files)
        dropKeptText(file);
    std::erase_if(notes_.notes, [&](const SaveNote& note) { return note.eventID == eventID; });
}

void SaveJournal::removeCreatedFolders(std::vector<std::string> folders) const noexcept {
    // Deepest first, also across files: a path sorts after its parent. A folder that is not empty stays.
    std::sort(folders.begin(), folders.end(), std::greater<>());
    for (const auto& folder : folders) {
        try {
            files_->removeEmptyFolder(folder);
        } catch (const std::exception&) {
        }
    }
}

void SaveJournal::write() {
    for (auto& planned : pending_->files) {
        if (planned.kept)
            keepOldText(planned);
        if (!planned.folder) {
            files_->createDirectories(planned.folderPath);
            planned.folder = files_->openFolder(planned.folderPath, noLinks);
            // Made in the folder since the save began: someone else's, never written over.
            if (readWipedText(*files_, *planned.folder, planned.name))
                throw QuorvelError::invalidRequest(planned.path().string() +
                                                   " appeared while the change was being saved; nothing was "
                                                   "changed. Try again.");
        }
        files_->writeAtomically(*planned.folder, planned.name, planned.patched.str(),
                                files::ModePolicy::keepExisting);
        planned.written = true;
    }
}

void SaveJournal::saved() {
    if (!pending_ || !pending_->note)
        return;
    dropNote(pending_->note->eventID, pending_->note->files);
    pending_->dropped = true;
}

void SaveJournal::undo(const AppState& item) noexcept {
    if (!pending_)
        return;
    std::vector<std::string> created;
    // The latest first, as the files were written.
    for (auto planned = pending_->files.rbegin(); planned != pending_->files.rend(); ++planned) {
        for (const auto& folder : planned->createdFolders)
            created.push_back(folder.string());
        if (!planned->written)
            continue;
        try {
            const auto current = readWipedText(*files_, *planned->folder, planned->name);
            if (current && current->str() == planned->patched.str()) {
                putBackText(*files_, *planned->folder, planned->name, planned->original);
                continue;
            }
            // Someone wrote the file while the save waited: their lines stay.
            if (!current)
                continue;
            // The save's text is at hand here: a key whose lines the user changed since keeps them.
            std::vector<std::string> keys;
            std::vector<std::string> edited;
            for (const auto& key : planned->keys)
                (sameValue(*current, planned->patched, key) ? keys : edited).push_back(key);
            auto followed = followVault(
                *files_, *planned->folder, planned->name, current, vaultOf(item, planned->vaultID), keys,
                std::string_view(planned->original ? std::string_view(*planned->original)
                                                   : std::string_view()),
                {});
            followed.edited = std::move(edited);
            if (followed.changed)
                tell_(keysChangedSentence(planned->path(), followed,
                                          "was changed while a save that did not finish waited"));
        } catch (...) {
            // The save's error is the one to report; the note, while it stays, settles the file later.
        }
    }
    removeCreatedFolders(std::move(created));
}

bool SaveJournal::failed(bool outcomeKnown) {
    if (!pending_ || !pending_->note)
        return false;
    const bool wrote = std::any_of(pending_->files.begin(), pending_->files.end(),
                                   [](const Planned& p) { return p.written; });
    if (outcomeKnown || !wrote) {
        if (!pending_->dropped)
            dropNote(pending_->note->eventID, pending_->note->files);
        return true;
    }
    // Not known: the item may hold the change all the same, and the next read of it tells. Its kept texts
    // stay with it; those a save that reached the item dropped already are gone from it too.
    if (pending_->dropped) {
        SaveNote note = *pending_->note;
        for (auto& file : note.files)
            file.kept.reset();
        notes_.notes.push_back(std::move(note));
    }
    return true;
}

void SaveJournal::finished() {
    pending_.reset();
}

SaveJournal::Settled SaveJournal::settleFile(const SaveNote::File& file, bool fingerprinted, bool landed,
                                             const EnvVault* vault, bool known,
                                             std::vector<std::string>& putBack, bool& broughtUpToDate) {
    const fs::path path = fs::path(file.folder) / file.name;
    const auto waits = [&](const std::string& why) {
        tellOnce("A save that did not finish could not be settled in " + path.string() + " yet (" + why +
                 "); its note was kept, and it is tried again at the next start");
        return Settled::waits;
    };
    const bool madeFolder = !file.createdFolders.empty() && file.createdFolders.front() == file.folder;
    std::optional<files::Directory> folder;
    try {
        folder = files_->openFolder(file.folder, noLinks);
    } catch (const FileError& error) {
        // A folder the save made that is gone holds nothing of the save's any more. Any other folder may come
        // back (a drive not mounted, a folder renamed), and is never made here.
        if (error.code() == std::errc::no_such_file_or_directory && madeFolder) {
            // Without a fingerprint nothing tells that the folders above hold only what the save made.
            if (fingerprinted)
                removeCreatedFolders(file.createdFolders);
            return Settled::done;
        }
        return waits(error.what());
    }
    try {
        // What the save's own atomic writes left when the process ended before a rename: the new text, never
        // the user's.
        files_->removeStaleTemporaryFiles(*folder, file.name);
        const auto current = readWipedText(*files_, *folder, file.name);
        const auto fingerprint = fingerprintOf(current);
        if (!known && !landed) {
            // No vault that Quorvel knows tracks the file, so nothing tells that it belongs to a project:
            // only what the save made is undone, a file it wrote into a folder it made.
            if (fingerprinted && !file.existed && madeFolder && (!current || fingerprint == file.newSha256)) {
                if (current) {
                    files_->removeFile(*folder, file.name);
                    putBack.push_back(path.string());
                }
                removeCreatedFolders(file.createdFolders);
            } else if (!fingerprinted || !file.existed || fingerprint != file.oldSha256) {
                tellOnce(
                    "A save that did not finish had changed " + path.string() +
                    ", which no vault that Quorvel knows tracks; its note was kept, and the file was left "
                    "as it is");
                return Settled::waits;
            }
        } else if (landed) {
            if (!vault) {
                tell_("A save that did not finish had changed " + path.string() +
                      ", whose vault no longer exists; the file was left as it is");
            } else if (!current && file.existed) {
                tell_("The system keyring saved the change after all; " + path.string() +
                      ", which was deleted since, was left deleted");
            } else {
                // The item holds the save: a key of it that the item lacks is one the save removed.
                const auto keys = keysOf(file);
                if (followVault(*files_, *folder, file.name, current, vault, keys, std::nullopt,
                                std::set<std::string>(keys.begin(), keys.end()))
                        .changed)
                    broughtUpToDate = true;
            }
        } else if (!fingerprinted) {
            // Nothing tells what the save wrote: its keys follow the item, and a file it made stays.
            if (current)
                followKeys(*folder, file, current, vault, oldTextOf(*folder, file, false), {},
                           "was changed by a save of an earlier version of Quorvel that did not finish");
        } else if (fingerprint == file.newSha256) {
            // Exactly what the save wrote: the file goes back to what it was, byte for byte.
            if (!file.existed) {
                files_->removeFile(*folder, file.name);
                removeCreatedFolders(file.createdFolders);
                putBack.push_back(path.string());
            } else if (const auto old = readKeptText(file)) {
                files_->writeAtomically(*folder, file.name, old->str(), files::ModePolicy::keepExisting);
                putBack.push_back(path.string());
            } else {
                const auto followed =
                    followVault(*files_, *folder, file.name, current, vault, keysOf(file), std::nullopt, {});
                tell_(keysChangedSentence(path, followed,
                                          file.kept ? "had its old text kept for a save that did not finish "
                                                      "missing or changed"
                                                    : "still held what a save that did not finish wrote"));
            }
        } else if (current && fingerprint != file.oldSha256) {
            // Edited since the save wrote it: only the save's keys go back, and the user's lines stay.
            followKeys(*folder, file, current, vault, oldTextOf(*folder, file, true), {},
                       "was edited after a save that did not finish");
        } else if (!current && !file.existed) {
            removeCreatedFolders(file.createdFolders);
        }
        if (!fingerprinted && known)
            settleBackup(*folder, file);
    } catch (const std::exception& error) {
        return waits(error.what());
    }
    // Only now that the file is settled: until then the kept text is its old text.
    dropKeptText(file);
    return Settled::done;
}

bool SaveJournal::settle(const AppState& loaded, const AppState& before) {
    if (notes_.notes.empty())
        return false;
    const std::vector<SaveNote> notes = std::exchange(notes_.notes, {});
    std::vector<SaveNote> waiting;
    std::vector<std::string> putBack;
    bool broughtUpToDate = false;
    // The newest first: of two notes for one file, the later save's text is the one the file holds.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
        if (const auto problem = vaultProblemOf(*note, loaded, before)) {
            keepUnread(*note, *problem);
            continue;
        }
        const bool landed = std::any_of(loaded.auditEvents.begin(), loaded.auditEvents.end(),
                                        [&](const AuditEvent& event) { return event.id == note->eventID; });
        SaveNote left{note->eventID, {}, note->fingerprinted};
        for (const auto& file : note->files)
            if (settleFile(file, note->fingerprinted, landed, vaultOf(loaded, file.vaultID),
                           vaultOf(loaded, file.vaultID) || vaultOf(before, file.vaultID), putBack,
                           broughtUpToDate) == Settled::waits)
                left.files.push_back(file);
        if (!left.files.empty())
            waiting.insert(waiting.begin(), std::move(left));
    }
    notes_.notes = std::move(waiting);
    if (broughtUpToDate)
        tell_("The system keyring saved the change after all; the dotenv file was brought up to date");
    if (!putBack.empty())
        tell_("The last save did not finish; " + joined(putBack) + (putBack.size() == 1 ? " was" : " were") +
              " put back to what the system keyring holds");
    return true;
}

} // namespace quorvel
