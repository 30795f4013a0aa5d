#include "core/service/VaultService.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/AuditRetention.hpp"
#include "core/model/DetectedFileVault.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/model/SecretValueValidator.hpp"
#include "core/model/TextRequirement.hpp"
#include "core/service/DotenvWriteCheck.hpp"
#include "core/service/TrackedSecretWriter.hpp"
#include "core/service/WipedSelection.hpp"
#include "core/storage/StateTooLargeError.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Sha256.hpp"
#include "core/support/Text.hpp"
#include "core/support/WipedString.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view importReason = "Import environment variables into the system keyring.";
constexpr std::string_view exportReason = "Export environment variables from the system keyring.";
constexpr std::string_view fileExportReasonStart = "Export environment variables from the system keyring to ";

std::string errorDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// Distinct texts in code-point order of their canonical forms.
std::vector<std::string> sortedDistinct(std::vector<std::string> texts) {
    std::stable_sort(texts.begin(), texts.end(), text::canonicalLess);
    texts.erase(std::unique(texts.begin(), texts.end(), text::canonicallyEqual), texts.end());
    return texts;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty())
            out += ", ";
        out += t;
    }
    return out;
}

std::map<std::string, std::string> secretAuditDetails(const EnvVault& vault,
                                                      const std::vector<std::string>& keys,
                                                      const std::optional<std::string>& source) {
    std::map<std::string, std::string> details{
        {"vaultID", vault.id.toString()},          {"vaultName", vault.name},
        {"projectPath", vault.projectPath},        {"keys", joined(sortedDistinct(keys))},
        {"keyCount", std::to_string(keys.size())},
    };
    if (source && !source->empty())
        details["source"] = *source;
    return details;
}

std::vector<std::string> keysOf(const std::vector<EnvVariable>& variables) {
    std::vector<std::string> keys;
    keys.reserve(variables.size());
    for (const auto& v : variables)
        keys.push_back(v.key);
    return keys;
}

// Every text that enters the state must be UTF-8: the keyring item, the metadata file and the dotenv files
// are, and one text that is not would make every later save fail.
void requireText(const std::string& text, std::string_view what) {
    text::requireValidUtf8(text, what);
}

void requireText(const std::optional<std::string>& text, std::string_view what) {
    if (text)
        text::requireValidUtf8(*text, what);
}

// Paths and file names: UTF-8 as every text, and without a NUL.
void requirePath(const std::string& path, std::string_view what) {
    text::requirePathText(path, what);
}

void requirePath(const std::optional<std::string>& path, std::string_view what) {
    if (path)
        text::requirePathText(*path, what);
}

void validateValue(const std::string& key, const std::string& value) {
    requireText(value, "The value of " + key);
    SecretValueValidator::validate(value, key);
}

void validateVariable(const std::string& key, const std::string& value, const std::string& scope) {
    DotenvKeyValidator::validate(key);
    validateValue(key, value);
    requireText(scope, "The scope of " + key);
}

void validateDotenvVariables(const std::vector<EnvVariable>& variables) {
    for (const auto& variable : variables)
        validateVariable(variable.key, variable.value, variable.scope);
}

// A copy that can always be saved: every ill-formed byte becomes U+FFFD.
std::string withValidUtf8(std::string_view text) {
    if (text::isValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();)
        text::appendScalar(out, text::decodeScalar(text, offset));
    return out;
}

// A found file with a key the rule refuses is named with that key, never a value, so the user knows which
// line to mend.
void validateDetectedFile(const DetectedDotenvFile& file) {
    for (const auto& variable : file.variables) {
        try {
            DotenvKeyValidator::validate(variable.key);
        } catch (const QuorvelError& error) {
            throw QuorvelError::invalidRequest(file.path + ": the key " + withValidUtf8(variable.key) +
                                               " cannot be stored. " + error.what() +
                                               " Nothing was uploaded.");
        }
    }
    validateDotenvVariables(file.variables);
}

// A summary is one line of the history; a longer one would only swell every later save.
constexpr std::size_t maxAuditSummarySize = 1024;

std::string boundedSummary(std::string summary) {
    if (summary.size() <= maxAuditSummarySize)
        return summary;
    constexpr std::string_view ellipsis = "\u2026";
    std::size_t end = maxAuditSummarySize - ellipsis.size();
    // Never inside a scalar: the text stays UTF-8.
    while (end > 0 && (static_cast<unsigned char>(summary[end]) & 0xC0) == 0x80)
        --end;
    summary.resize(end);
    summary += ellipsis;
    return summary;
}

void requireAuditEventText(const AuditEvent& event) {
    requireText(event.summary, "The audit event summary");
    for (const auto& [name, value] : event.details) {
        requireText(name, "An audit event detail name");
        requireText(value, "An audit event detail");
    }
}

// A file export or a text export to a file names its target in the prompt and in the history.
void requireExportTarget(const std::string& path) {
    if (path.empty())
        throw QuorvelError::invalidRequest("The export target must be a regular file.");
    requirePath(path, "The export target");
}

void validateExportableSecretValues(const std::vector<EnvVariable>& variables) {
    for (const auto& variable : variables)
        SecretValueValidator::validate(variable);
}

// How audit details name a destination: a file by its path, the others by their stored text.
std::string destinationLabel(const ApprovalDestination& destination) {
    return destination.kind == ApprovalDestination::Kind::file ? destination.path
                                                               : std::string(storedText(destination.kind));
}

// Rendered text must read back as the values it was made of.
void requireWritableValues(const std::vector<EnvVariable>& variables) {
    for (const auto& variable : variables)
        DotenvCodec::requireWritableValue(variable.key, variable.value);
}

// Only what says where the vault's tracked file lies.
EnvVault trackedFileOf(const EnvVault& vault) {
    return {vault.id, vault.name, vault.projectPath, vault.dotenvFileName, {}, vault.updatedAt};
}

} // namespace

// Holds the service's lock for one operation and publishes the state when it ends.
class QUORVEL_SCOPED_CAPABILITY VaultService::Hold {
public:
    enum class Secrets { asTheyAre, loaded };
    // Every changing operation enters through this: it asks for writing with the lock released, then
    // holds the lock with the protected state loaded.
    struct WriteAccess {
        std::string reason;
    };

    // With `loaded`, reads the protected state first if this service has not read it yet. `storeWait` bounds
    // the wait for a store another process holds.
    explicit Hold(VaultService& service, Secrets secrets = Secrets::asTheyAre) QUORVEL_ACQUIRE(service.mutex_)
        : Hold(service, secrets, service.storeWait_) {}
    Hold(VaultService& service, Secrets secrets, std::chrono::milliseconds storeWait)
        QUORVEL_ACQUIRE(service.mutex_)
        : service_(service) {
        enter(secrets, storeWait);
    }
    Hold(VaultService& service, const WriteAccess& access) QUORVEL_ACQUIRE(service.mutex_)
        : service_(service) {
        service.authenticate(access.reason, ApprovalSubject(ApprovalCapability::writeSecrets));
        enter(Secrets::loaded, service.storeWait_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() QUORVEL_RELEASE() { leave(); }

    // Whether entering read the protected state anew.
    bool readProtectedState() const { return readProtectedState_; }

private:
    void enter(Secrets secrets, std::chrono::milliseconds storeWait) QUORVEL_ACQUIRE(service_.mutex_) {
        // The keyring's own prompt waits for a person: it is answered before the locks are taken, so that
        // neither this service's other calls nor another process wait behind it.
        if (secrets == Secrets::loaded)
            service_.store_->unlockProtectedState();
        service_.mutex_.lock();
        try {
            readProtectedState_ = service_.lockStore(storeWait, secrets == Secrets::loaded);
            if (secrets == Secrets::loaded && !service_.hasLoadedSecretState_) {
                service_.reloadSecretState();
                readProtectedState_ = true;
            }
        } catch (...) {
            leave();
            throw;
        }
    }

    void leave() QUORVEL_RELEASE(service_.mutex_) {
        service_.storeLock_.reset();
        service_.publish();
        service_.mutex_.unlock();
    }

    VaultService& service_;
    bool readProtectedState_ = false;
};

namespace {

// Older documents have vaults but no secret inventory: give every variable its record and use.
void hydrateLegacyInventoryIfNeeded(AppState& state, Date now) {
    if (!state.secrets.empty() || !state.projectSecretUses.empty())
        return;
    for (const auto& vault : state.vaults) {
        const std::string fileName = vault.dotenvFileName.value_or(std::string(DotenvCodec::projectFileName));
        for (const auto& variable : vault.variables) {
            state.secrets.push_back({variable.id, variable.key, variable.value, variable.scope,
                                     sha256Hex(variable.value), std::string("legacy"), variable.updatedAt});
            state.projectSecretUses.push_back(
                {Uuid::random(), vault.projectPath, fileName, variable.key, variable.id, now, now});
        }
    }
}

// Keyed by id, the later copy wins (the loaded list comes second); then oldest first.
std::vector<AuditEvent> mergedAuditEvents(const std::vector<AuditEvent>& first,
                                          const std::vector<AuditEvent>& second) {
    std::vector<AuditEvent> merged;
    std::unordered_map<Uuid, std::size_t> positions;
    for (const auto* list : {&first, &second}) {
        for (AuditEvent event : *list) {
            // Also those stored before summaries had a bound, so the merged state can be saved again.
            event.summary = boundedSummary(std::move(event.summary));
            const auto [it, inserted] = positions.emplace(event.id, merged.size());
            if (inserted)
                merged.push_back(std::move(event));
            else
                merged[it->second] = std::move(event);
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AuditEvent& a, const AuditEvent& b) { return a.occurredAt < b.occurredAt; });
    return merged;
}

std::unordered_set<Uuid> retainedSecretIDs(const AppState& state) {
    std::unordered_set<Uuid> ids;
    for (const auto& vault : state.vaults)
        for (const auto& variable : vault.variables)
            ids.insert(variable.id);
    for (const auto& use : state.projectSecretUses)
        if (use.secretID)
            ids.insert(*use.secretID);
    return ids;
}

// The redacted copy as the service starts from it.
AppState metadataState(SecretStoring& store, Date now) {
    AppState state = store.loadMetadata();
    hydrateLegacyInventoryIfNeeded(state, now);
    return state;
}

} // namespace

VaultService::VaultService(std::shared_ptr<SecretStoring> store,
                           std::shared_ptr<Authenticating> authenticator, std::shared_ptr<FileAccess> files,
                           Clock now, std::chrono::milliseconds storeWait)
    : store_(std::move(store)), authenticator_(std::move(authenticator)), files_(std::move(files)),
      now_(std::move(now)), storeWait_(storeWait),
      journal_(files_, store_->keptTextFolder(), store_->saveNotesPlace(),
               [this](std::string sentence) { addNotice(std::move(sentence)); }) {
    // The notes are read under the store's lock: a process inside a save writes its generation before its
    // note, and one read between the two would take a note that a later write settles for that generation.
    // Without a lock file no process has written the store yet, and any that does makes a generation that
    // differs from none; a lock that another process holds leaves the generation unknown, so the first
    // operation reads everything again under the lock.
    bool notesReadable = true;
    if (const auto path = store_->lockPath()) {
        storeGeneration_ = std::string();
        if (files::entryKind(*path) != files::EntryKind::missing) {
            try {
                storeLock_.emplace(*path, std::chrono::milliseconds(0));
                storeGeneration_ = storeLock_->contents();
            } catch (const std::exception&) {
                storeGeneration_.reset();
                notesReadable = false;
            }
        }
    }
    try {
        state_ = metadataState(*store_, now_());
        if (notesReadable)
            journal_.take(store_->loadSaveNotes());
    } catch (...) {
        storeLock_.reset();
        throw;
    }
    storeLock_.reset();
    publish();
}

std::shared_ptr<const AppState> VaultService::snapshot() const {
    const MutexLock lock(publishedMutex_);
    return published_;
}

bool VaultService::hasLoadedSecretState() const {
    return hasLoadedSecretState_;
}

std::optional<std::string> VaultService::takeNotice() {
    // Not the state's mutex: the window asks after every job, and an operation may hold that one for long.
    const MutexLock lock(publishedMutex_);
    return std::exchange(notice_, std::nullopt);
}

void VaultService::publish() {
    auto copy = std::make_shared<const AppState>(state_);
    const MutexLock lock(publishedMutex_);
    published_ = std::move(copy);
}

void VaultService::authenticate(const std::string& reason, const ApprovalSubject& subject) {
    try {
        authenticator_->unlock(reason, subject);
    } catch (...) {
        recordFailedAuthentication(reason, std::current_exception());
        throw;
    }
}

void VaultService::requireWritableBeforeAsking(const Uuid& vaultID,
                                               const std::vector<EnvVariable>& upserting) {
    std::optional<EnvVault> tracked;
    {
        const MutexLock lock(mutex_);
        for (const auto& vault : state_.vaults)
            if (vault.id == vaultID && vault.dotenvFileName)
                tracked = trackedFileOf(vault);
    }
    // An unknown vault is the operation's own error, after the password as before.
    if (tracked)
        requireWritableInTrackedFile(*tracked, upserting);
}

void VaultService::requireWritableInTrackedFile(const Uuid& vaultID,
                                                const std::vector<EnvVariable>& upserting) const {
    const auto state = snapshot();
    for (const auto& vault : state->vaults)
        if (vault.id == vaultID && vault.dotenvFileName)
            requireWritableInTrackedFile(vault, upserting);
}

void VaultService::requireWritableInTrackedFile(const EnvVault& tracking,
                                                const std::vector<EnvVariable>& upserting) const {
    requireWritableDotenvPatch(*files_, paths::expandTilde(tracking.projectPath), *tracking.dotenvFileName,
                               files::Directory::Links::refuse, upserting);
}

void VaultService::unlock(const std::string& reason, ApprovalCapability capability) {
    unlock(reason, ApprovalSubject(capability));
}

void VaultService::unlock(const std::string& reason, const ApprovalSubject& subject) {
    authenticate(reason, subject);
    const Hold hold(*this, Hold::Secrets::loaded);
}

void VaultService::reload(const std::string& reason) {
    if (!hasLoadedSecretState_)
        authenticate(reason, ApprovalSubject(ApprovalCapability::readSecrets));
    const Hold hold(*this, Hold::Secrets::loaded);
    // Read once: entering may have read it already, for a change of another process or a first read.
    if (!hold.readProtectedState())
        reloadSecretState();
}

bool VaultService::lockStore(std::chrono::milliseconds wait, bool secretsNeeded) {
    const auto path = store_->lockPath();
    if (!path)
        return false;
    try {
        storeLock_.emplace(*path, wait);
    } catch (const FileError& error) {
        if (error.code() != std::errc::resource_unavailable_try_again)
            throw;
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
        throw QuorvelError::invalidRequest(
            "Another Quorvel process is changing the vaults and did not finish within " +
            std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
            ". Nothing was changed; try again.");
    }
    std::string generation = storeLock_->contents();
    if (storeGeneration_ == generation)
        return false;
    // Another process wrote the store since this service last read or wrote it: what it wrote is read
    // before anything here changes, or the next save would put the old state back over it. One read: the
    // protected state where it is held or the operation needs it, else the redacted copy.
    const bool readProtected = hasLoadedSecretState_ || secretsNeeded;
    journal_.take(store_->loadSaveNotes());
    if (readProtected) {
        hasLoadedSecretState_ = false;
        reloadSecretState();
    } else {
        AppState loaded = metadataState(*store_, now_());
        loaded.auditEvents = mergedHistory(loaded.auditEvents);
        state_ = std::move(loaded);
    }
    storeGeneration_ = std::move(generation);
    return readProtected;
}

void VaultService::markStoreWritten() {
    if (!storeLock_)
        return;
    std::string generation = Uuid::random().toString();
    storeLock_->replaceContents(generation);
    storeGeneration_ = std::move(generation);
}

void VaultService::reloadSecretState() {
    AppState loaded = store_->loadState();
    hydrateLegacyInventoryIfNeeded(loaded, now_());
    // What the settlement leaves is written with a generation of its own, so that no other process writes
    // the settled notes back.
    if (journal_.settle(loaded, state_))
        markStoreWritten();
    loaded.auditEvents = mergedHistory(loaded.auditEvents);
    state_ = std::move(loaded);
    hasLoadedSecretState_ = true;
    saveWithinCap(Saved::metadata);
}

void VaultService::persist() {
    // The redacted working copy held before the first load must never replace the protected item:
    // it would wipe every secret.
    if (!hasLoadedSecretState_)
        throw std::logic_error("The protected state has not been read; it cannot be saved over.");
    const auto retained = retainedSecretIDs(state_);
    std::erase_if(state_.secrets, [&](const SecretRecord& record) { return !retained.contains(record.id); });
    boundHistory();
    markStoreWritten();
    try {
        saveWithinCap(Saved::state);
    } catch (...) {
        // The outcome is not known (a call that timed out may still complete), so the item is read
        // again before anything changes it.
        hasLoadedSecretState_ = false;
        throw;
    }
    // The metadata written after the item clears the note of this save; its kept texts go first, so that
    // none is left behind without its note.
    journal_.saved();
    saveWithinCap(Saved::metadata);
}

void VaultService::rollBack(AppState previous, bool saving) {
    state_ = std::move(previous);
    // Still loaded after a failed save: the item was written and a later step failed, so it holds the
    // change. Put back what is shown; if that fails too, the item is read again before the next change.
    if (!saving || !hasLoadedSecretState_)
        return;
    try {
        markStoreWritten();
        store_->saveState(state_);
    } catch (...) {
        hasLoadedSecretState_ = false;
    }
}

void VaultService::persistChange(AppState previous) {
    try {
        persist();
    } catch (...) {
        rollBack(std::move(previous), true);
        throw;
    }
}

void VaultService::persistAuditEvent(const AuditEvent& event) {
    state_.auditEvents.push_back(event);
    if (hasLoadedSecretState_) {
        persist();
    } else {
        boundHistory();
        markStoreWritten();
        saveWithinCap(Saved::metadata);
    }
}

void VaultService::recordAuditEvent(const AuditEvent& event) {
    requireAuditEventText(event);
    AuditEvent bounded = event;
    bounded.summary = boundedSummary(std::move(bounded.summary));
    Hold hold(*this);
    persistAuditEvent(bounded);
}

void VaultService::recordFailedAuthentication(const std::string& reason, const std::exception_ptr& error) {
    // A reason may quote a key as it was passed, before any check.
    AuditEvent event =
        makeEvent(AuditEvent::EventType::failedAuth, "Authentication failed",
                  {{"reason", withValidUtf8(reason)}, {"error", withValidUtf8(errorDescription(error))}});
    bool entered = false;
    try {
        // No wait for a store that another process holds: the caller hears the refusal at once.
        const Hold hold(*this, Hold::Secrets::asTheyAre, std::chrono::milliseconds(0));
        entered = true;
        persistAuditEvent(event);
    } catch (...) {
        // The refusal is what the caller must see; the event stays in memory for the next save, which reads
        // what the other process wrote and keeps this event beside it.
        if (!entered) {
            const MutexLock lock(mutex_);
            state_.auditEvents.push_back(std::move(event));
            publish();
        }
    }
}

AuditEvent VaultService::makeEvent(AuditEvent::EventType type, std::string summary,
                                   std::map<std::string, std::string> details) const {
    return {Uuid::random(), type, now_(), boundedSummary(std::move(summary)), std::move(details)};
}

std::size_t VaultService::vaultIndex(const Uuid& vaultID) const {
    for (std::size_t i = 0; i < state_.vaults.size(); ++i)
        if (state_.vaults[i].id == vaultID)
            return i;
    throw QuorvelError::vaultNotFound();
}

EnvVault VaultService::upsertVaultWithoutUnlock(const std::string& name, const std::string& projectPath,
                                                const std::optional<std::string>& dotenvFileName) {
    AppState previous = state_;
    const EnvVault result = state_.vaults[upsertVaultInState(name, projectPath, dotenvFileName)];
    persistChange(std::move(previous));
    return result;
}

std::size_t VaultService::upsertVaultInState(const std::string& name, const std::string& projectPath,
                                             const std::optional<std::string>& dotenvFileName) {
    requireText(name, "The vault name");
    requirePath(projectPath, "The project path");
    requirePath(dotenvFileName, "The tracked file name");
    auto it = std::find_if(state_.vaults.begin(), state_.vaults.end(), [&](const EnvVault& vault) {
        return text::canonicallyEqual(vault.projectPath, projectPath);
    });
    if (it != state_.vaults.end()) {
        it->name = name;
        if (dotenvFileName)
            it->dotenvFileName = dotenvFileName;
        it->updatedAt = now_();
    } else {
        state_.vaults.push_back({Uuid::random(), name, projectPath, dotenvFileName, {}, now_()});
        it = std::prev(state_.vaults.end());
    }
    return static_cast<std::size_t>(it - state_.vaults.begin());
}

EnvVault VaultService::upsertVault(const std::string& name, const std::string& projectPath,
                                   const std::optional<std::string>& dotenvFileName) {
    const Hold hold(*this, Hold::WriteAccess{"Create or update a Quorvel vault."});
    return upsertVaultWithoutUnlock(name, projectPath, dotenvFileName);
}

EnvVault VaultService::createProjectVault(const std::string& name, const std::string& parentDirectory) {
    const Hold hold(*this, Hold::WriteAccess{"Create a project and Quorvel vault."});

    requireText(name, "The project name");
    requirePath(parentDirectory, "The parent folder");
    const std::string projectName(text::trimWhitespaceAndNewlines(name));
    if (projectName.empty())
        throw QuorvelError::invalidRequest("Project name is required.");
    // The name becomes one folder inside the parent, never a path that leaves it (a NUL would end the
    // path early).
    if (projectName == "." || projectName == ".." ||
        projectName.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        throw QuorvelError::invalidRequest("A project name cannot be \".\" or \"..\" or contain \"/\".");
    fs::path parent = paths::expandTilde(text::trimWhitespaceAndNewlines(parentDirectory));
    // The vault keeps the path: it must not depend on the folder this process runs in.
    if (parent.is_relative())
        parent = fs::absolute(parent);
    const fs::path projectFolder = parent / projectName;
    // "~" may have brought in a home folder that is not UTF-8: refused before anything is made.
    requirePath(projectFolder.string(), "The project path");
    if (files::entryKind(projectFolder) != files::EntryKind::missing)
        throw QuorvelError::invalidRequest("A folder already exists at " + projectFolder.string() + ".");

    // What is made here goes again when the vault cannot be saved, so that the same name can be tried again.
    std::vector<fs::path> made;
    for (fs::path folder = projectFolder;
         folder != folder.parent_path() && files::entryKind(folder) == files::EntryKind::missing;
         folder = folder.parent_path())
        made.push_back(folder);
    const std::string fileName(DotenvCodec::projectFileName);
    bool wroteFile = false;
    try {
        files_->createDirectories(projectFolder);
        files_->writeAtomically(files_->openFolder(projectFolder, files::Directory::Links::refuse), fileName,
                                DotenvCodec::render({}), files::ModePolicy::privateFile);
        wroteFile = true;
        return upsertVaultWithoutUnlock(projectName, projectFolder.string(), fileName);
    } catch (...) {
        removeMadeProject(made, wroteFile ? std::optional<std::string>(fileName) : std::nullopt);
        throw;
    }
}

void VaultService::removeMadeProject(const std::vector<fs::path>& folders,
                                     const std::optional<std::string>& emptyFile) noexcept {
    try {
        if (emptyFile && !folders.empty()) {
            const auto folder = files_->openFolder(folders.front(), files::Directory::Links::refuse);
            // Only the empty file written here: anything put there since is someone's.
            const auto text = readWipedText(*files_, folder, *emptyFile);
            if (text && text->str().empty())
                files_->removeFile(folder, *emptyFile);
        }
    } catch (const std::exception&) {
    }
    // The deepest first; a folder that is not empty stays.
    for (const auto& folder : folders) {
        try {
            files_->removeEmptyFolder(folder);
        } catch (const std::exception&) {
        }
    }
}

EnvVault VaultService::renameVault(const Uuid& vaultID, const std::string& name) {
    const Hold hold(*this, Hold::WriteAccess{"Rename a Quorvel vault."});

    requireText(name, "The vault name");
    const std::string newName(text::trimWhitespaceAndNewlines(name));
    if (newName.empty())
        throw QuorvelError::invalidRequest("Vault name is required.");
    const std::size_t index = vaultIndex(vaultID);
    AppState previous = state_;
    EnvVault& vault = state_.vaults[index];
    vault.name = newName;
    vault.updatedAt = now_();
    const EnvVault result = vault;
    persistChange(std::move(previous));
    return result;
}

void VaultService::deleteVault(const Uuid& vaultID) {
    const Hold hold(*this, Hold::WriteAccess{"Delete a Quorvel vault and its stored variables."});

    const std::size_t index = vaultIndex(vaultID);
    AppState previous = state_;
    const EnvVault removed = state_.vaults[index];
    state_.vaults.erase(state_.vaults.begin() + static_cast<std::ptrdiff_t>(index));

    std::erase_if(state_.projectSecretUses, [&](const ProjectSecretUse& use) {
        return text::canonicallyEqual(use.projectPath, removed.projectPath);
    });
    std::unordered_set<Uuid> stillNamed;
    for (const auto& use : state_.projectSecretUses)
        if (use.secretID)
            stillNamed.insert(*use.secretID);
    std::unordered_set<Uuid> removedIDs;
    for (const auto& variable : removed.variables)
        removedIDs.insert(variable.id);
    std::erase_if(state_.secrets, [&](const SecretRecord& record) {
        return removedIDs.contains(record.id) && !stillNamed.contains(record.id);
    });
    persistChange(std::move(previous));
}

void VaultService::removeTrackedUses(std::size_t index, const std::vector<std::string>& keys) {
    const EnvVault& vault = state_.vaults[index];
    std::erase_if(state_.projectSecretUses, [&](const ProjectSecretUse& use) {
        return text::canonicallyEqual(use.projectPath, vault.projectPath) &&
               std::any_of(keys.begin(), keys.end(),
                           [&](const std::string& key) { return text::canonicallyEqual(use.key, key); });
    });
}

void VaultService::importVariablesWithoutUnlock(const std::vector<EnvVariable>& variables,
                                                const Uuid& vaultID,
                                                const std::optional<std::string>& dotenvFileName,
                                                const std::optional<std::string>& source) {
    const std::size_t index = vaultIndex(vaultID);
    AppState previous = state_;
    AuditEvent event = importIntoState(variables, index, dotenvFileName, source);
    commitStateWithDotenvPatch(index, variables, {}, std::move(previous), event);
}

AuditEvent VaultService::importIntoState(const std::vector<EnvVariable>& variables, std::size_t index,
                                         const std::optional<std::string>& dotenvFileName,
                                         const std::optional<std::string>& source) {
    TrackedSecretWriter writer(state_, index, dotenvFileName);
    const Date now = now_();
    for (const auto& variable : variables)
        writer.placeByKey(writer.writeSecret(variable, source, now));
    EnvVault& vault = state_.vaults[index];
    vault.updatedAt = now_();
    return makeEvent(AuditEvent::EventType::importSecrets,
                     "Imported " + std::to_string(variables.size()) + " variables into " + vault.name,
                     secretAuditDetails(vault, keysOf(variables), source));
}

std::vector<MultiLineValue> VaultService::importDotenv(const std::string& dotenvText, const Uuid& vaultID,
                                                       const std::string& scope) {
    auto read = DotenvCodec::parseSingleLineValues(dotenvText, scope);
    requireWritableBeforeAsking(vaultID, read.variables);
    const Hold hold(*this, Hold::WriteAccess{std::string(importReason)});
    requireText(dotenvText, "The imported text");
    requireText(scope, "The scope");
    validateDotenvVariables(read.variables);
    importVariablesWithoutUnlock(read.variables, vaultID, std::nullopt, std::nullopt);
    return std::move(read.multiLineValues);
}

void VaultService::importVariables(const std::vector<EnvVariable>& variables, const Uuid& vaultID) {
    requireWritableBeforeAsking(vaultID, variables);
    const Hold hold(*this, Hold::WriteAccess{std::string(importReason)});
    validateDotenvVariables(variables);
    importVariablesWithoutUnlock(variables, vaultID, std::nullopt, std::nullopt);
}

void VaultService::importDetectedDotenvFiles(const std::vector<DetectedDotenvFile>& detected,
                                             const std::optional<std::string>& rootName) {
    const Hold hold(*this, Hold::WriteAccess{std::string(importReason)});
    std::size_t keyCount = 0;
    requireText(rootName, "The project name");
    // Every file is checked before anything changes.
    for (const auto& file : detected) {
        // Names on disk are bytes; only text can enter the state.
        requirePath(file.fileName, "The name of a found dotenv file");
        requirePath(file.path, "The path of a found dotenv file");
        requirePath(file.projectPath, "The project path of a found dotenv file");
        validateDetectedFile(file);
        keyCount += file.variables.size();
    }
    // The values come from the files themselves, so no file is written: each goes into the vault of its
    // own folder, which from now on tracks it. All or nothing: one save for every file.
    AppState previous = state_;
    for (const auto& file : detected) {
        const DetectedFileVault vault = DetectedFileVault::of(file, rootName);
        requirePath(vault.projectPath, "The folder of a found dotenv file");
        const std::size_t index = upsertVaultInState(vault.name, vault.projectPath, file.fileName);
        state_.auditEvents.push_back(importIntoState(file.variables, index, file.fileName, file.path));
    }
    state_.auditEvents.push_back(
        makeEvent(AuditEvent::EventType::scan,
                  "Imported scan results from " + std::to_string(detected.size()) + " dotenv files",
                  {{"fileCount", std::to_string(detected.size())}, {"keyCount", std::to_string(keyCount)}}));
    persistChange(std::move(previous));
}

void VaultService::setVariable(const Uuid& vaultID, const std::string& key, const std::string& value,
                               const std::string& scope) {
    requireWritableBeforeAsking(vaultID, {{Uuid(), key, value, scope, {}}});
    const Hold hold(*this, Hold::WriteAccess{"Store " + key + " in the system keyring."});

    validateVariable(key, value, scope);
    const std::size_t index = vaultIndex(vaultID);
    AppState previous = state_;
    const EnvVariable variable{Uuid::random(), key, value, scope, now_()};
    TrackedSecretWriter writer(state_, index, std::nullopt);
    writer.placeByKey(writer.writeSecret(variable, "manual", now_()));
    EnvVault& vault = state_.vaults[index];
    vault.updatedAt = now_();
    AuditEvent event = makeEvent(AuditEvent::EventType::secretUpdated, "Stored " + key + " in " + vault.name,
                                 secretAuditDetails(vault, {key}, "manual"));
    commitStateWithDotenvPatch(index, {variable}, {}, std::move(previous), event);
}

void VaultService::updateVariable(const Uuid& vaultID, const Uuid& variableID, const std::string& key,
                                  const std::string& value, const std::string& scope) {
    requireWritableBeforeAsking(vaultID, {{variableID, key, value, scope, {}}});
    const Hold hold(*this, Hold::WriteAccess{"Update " + key + " in the system keyring."});

    validateVariable(key, value, scope);
    const std::size_t index = vaultIndex(vaultID);
    auto& variables = state_.vaults[index].variables;
    const auto position = std::find_if(variables.begin(), variables.end(),
                                       [&](const EnvVariable& v) { return v.id == variableID; });
    if (position == variables.end())
        throw QuorvelError::variableNotFound(key);
    if (std::any_of(variables.begin(), variables.end(), [&](const EnvVariable& v) {
            return v.id != variableID && text::canonicallyEqual(v.key, key);
        }))
        throw QuorvelError::invalidRequest("A variable named " + key + " already exists in this vault.");

    const std::size_t j = static_cast<std::size_t>(position - variables.begin());
    AppState previous = state_;
    const std::string oldKey = variables[j].key;
    const EnvVariable updated{variableID, key, value, scope, now_()};
    TrackedSecretWriter(state_, index, std::nullopt).writeSecret(updated, "manual", now_());
    state_.vaults[index].variables[j] = updated;
    const bool renamed = !text::canonicallyEqual(oldKey, key);
    if (renamed)
        removeTrackedUses(index, {oldKey});
    EnvVault& vault = state_.vaults[index];
    vault.updatedAt = now_();
    AuditEvent event = makeEvent(AuditEvent::EventType::secretUpdated, "Updated " + key + " in " + vault.name,
                                 secretAuditDetails(vault, {key}, "manual"));
    commitStateWithDotenvPatch(index, {updated},
                               renamed ? std::set<std::string>{oldKey} : std::set<std::string>{},
                               std::move(previous), event);
}

void VaultService::deleteVariable(const Uuid& vaultID, const Uuid& variableID) {
    const Hold hold(*this,
                    Hold::WriteAccess{
                        "Remove an environment variable from the system keyring and its tracked .env file."});

    const std::size_t index = vaultIndex(vaultID);
    auto& variables = state_.vaults[index].variables;
    const auto position = std::find_if(variables.begin(), variables.end(),
                                       [&](const EnvVariable& v) { return v.id == variableID; });
    if (position == variables.end())
        throw QuorvelError::variableNotFound(variableID.toString());

    AppState previous = state_;
    const std::string removedKey = position->key;
    variables.erase(position);
    removeTrackedUses(index, {removedKey});
    EnvVault& vault = state_.vaults[index];
    vault.updatedAt = now_();
    AuditEvent event =
        makeEvent(AuditEvent::EventType::secretDeleted, "Removed " + removedKey + " from " + vault.name,
                  secretAuditDetails(vault, {removedKey}, std::nullopt));
    commitStateWithDotenvPatch(index, {}, {removedKey}, std::move(previous), event);
}

void VaultService::commitStateWithDotenvPatch(std::size_t index, const std::vector<EnvVariable>& upserting,
                                              const std::set<std::string>& removingKeys,
                                              AppState previousState,
                                              const std::optional<AuditEvent>& auditEvent) {
    bool saving = false;
    try {
        writeTrackedFiles(previousState, auditEvent ? std::optional<Uuid>(auditEvent->id) : std::nullopt,
                          {{trackedFileOf(state_.vaults[index]), upserting, removingKeys}});
        if (auditEvent)
            state_.auditEvents.push_back(*auditEvent);
        saving = true;
        persist();
        journal_.finished();
    } catch (...) {
        undoTrackedFiles(std::move(previousState), saving);
        throw;
    }
}

void VaultService::writeTrackedFiles(const AppState& stored, const std::optional<Uuid>& eventID,
                                     const std::vector<SaveJournal::Change>& changes) {
    if (journal_.begin(eventID, changes)) {
        // The others read the store again before their next change, and with it the note.
        markStoreWritten();
        store_->saveNotes(stored, journal_.notes());
    }
    journal_.write();
}

void VaultService::undoTrackedFiles(AppState previous, bool saving) {
    journal_.undo(previous);
    rollBack(std::move(previous), saving);
    // Known unless the item was written and could not be put back.
    const bool notesChanged = journal_.failed(hasLoadedSecretState_);
    journal_.finished();
    if (!notesChanged)
        return;
    try {
        // A generation of its own: another process that read the note holds it for the save's, and would act
        // on the note after this write has settled it.
        markStoreWritten();
        store_->saveMetadata(state_, journal_.notes());
    } catch (...) {
        // The save's error is the one to report; a note left behind is settled by the next read of the item.
    }
}

void VaultService::addNotice(std::string sentence) {
    const MutexLock lock(publishedMutex_);
    notice_ = notice_ ? *notice_ + ". " + sentence : std::move(sentence);
}

std::vector<std::string>
VaultService::requestedKeySet(const Uuid& vaultID,
                              const std::optional<std::vector<std::string>>& keys) const {
    // The vault is looked up in every case: nobody is asked to approve an export from a vault that does
    // not exist.
    const EnvVault& vault = state_.vaults[vaultIndex(vaultID)];
    if (keys && !keys->empty())
        return sortedDistinct(*keys);
    return sortedDistinct(keysOf(vault.variables));
}

namespace {

// A written target is never left behind a failure that does not say so.
void putBackExportTarget(FileAccess& files, const files::Directory& folder, const std::string& name,
                         const std::optional<WipedString>& originalText, const std::string& target,
                         const std::exception_ptr& saveError) {
    try {
        putBackText(files, folder, name, originalText);
    } catch (const std::exception& error) {
        throw QuorvelError::invalidRequest("The export was written to " + target +
                                           ", but it could not be recorded in the history (" +
                                           errorDescription(saveError) +
                                           ") and the file could not be put "
                                           "back (" +
                                           error.what() + ").");
    }
}

std::vector<EnvVariable> filter(const std::vector<EnvVariable>& variables,
                                const std::optional<std::vector<std::string>>& keys) {
    if (!keys || keys->empty())
        return variables;
    // Indexed once, so a long key list stays linear. Of a key held twice the first is taken.
    std::unordered_map<std::string, std::size_t> byKey;
    byKey.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i)
        byKey.emplace(text::toNfc(variables[i].key), i);
    std::vector<EnvVariable> selection;
    selection.reserve(keys->size());
    for (const auto& key : *keys) {
        const auto it = byKey.find(text::toNfc(key));
        if (it == byKey.end())
            throw QuorvelError::variableNotFound(key);
        selection.push_back(variables[it->second]);
    }
    return selection;
}

} // namespace

void VaultService::requireExportableBeforeAsking(const Uuid& vaultID,
                                                 const std::optional<std::vector<std::string>>& keys,
                                                 const std::optional<std::string>& target) {
    // Only values read already: the keyring is not read before the password.
    if (!hasLoadedSecretState_)
        return;
    std::optional<WipedSelection> selection;
    try {
        selection.emplace(filter(state_.vaults[vaultIndex(vaultID)].variables, keys));
    } catch (const QuorvelError& error) {
        if (error.kind() == QuorvelError::Kind::variableNotFound)
            return; // told after the password, as before
        throw;
    }
    if (!target) {
        requireWritableValues(selection->variables);
        return;
    }
    const fs::path path = fs::absolute(*target);
    requireWritableDotenvPatch(*files_, path.parent_path(), path.filename().string(),
                               files::Directory::Links::follow, selection->variables);
}

std::string VaultService::exportDotenv(const Uuid& vaultID,
                                       const std::optional<std::vector<std::string>>& keys,
                                       const ApprovalDestination& destination,
                                       const std::optional<std::string>& requester) {
    if (destination.kind == ApprovalDestination::Kind::file)
        requireExportTarget(destination.path);
    std::vector<std::string> keySet;
    {
        const MutexLock lock(mutex_);
        keySet = requestedKeySet(vaultID, keys);
        requireExportableBeforeAsking(vaultID, keys, std::nullopt);
    }
    const std::string reason(exportReason);
    authenticate(reason, ApprovalSubject(ApprovalCapability::readSecrets, vaultID, keySet, destination,
                                         requester, std::string("export")));
    const Hold hold(*this, Hold::Secrets::loaded);
    const EnvVault& vault = state_.vaults[vaultIndex(vaultID)];
    const WipedSelection selection{filter(vault.variables, keys)};
    validateExportableSecretValues(selection.variables);
    requireWritableValues(selection.variables);
    WipedString rendered(DotenvCodec::render(selection.variables));
    persistAuditEvent(
        makeEvent(AuditEvent::EventType::exportSecrets,
                  "Exported " + std::to_string(selection.variables.size()) + " variables from " + vault.name,
                  secretAuditDetails(vault, keysOf(selection.variables), destinationLabel(destination))));
    return rendered.release();
}

DotenvFileExportReceipt VaultService::exportDotenv(const Uuid& vaultID, const std::string& toFile,
                                                   const std::optional<std::vector<std::string>>& keys,
                                                   const std::optional<std::string>& requester) {
    // Checked as expanded: the home folder's own path enters the prompt and the history too.
    const std::string target = paths::expandTilde(toFile);
    requireExportTarget(target);
    std::vector<std::string> keySet;
    {
        const MutexLock lock(mutex_);
        keySet = requestedKeySet(vaultID, keys);
        requireExportableBeforeAsking(vaultID, keys, target);
    }
    const std::string reason = std::string(fileExportReasonStart) + target + ".";
    authenticate(reason,
                 ApprovalSubject(ApprovalCapability::readSecrets, vaultID, keySet,
                                 ApprovalDestination::file(target), requester, std::string("export")));
    const Hold hold(*this, Hold::Secrets::loaded);
    const EnvVault& vault = state_.vaults[vaultIndex(vaultID)];
    const WipedSelection selection{filter(vault.variables, keys)};
    validateExportableSecretValues(selection.variables);

    fs::path path(target);
    if (path.is_relative())
        path = fs::absolute(path);
    // The parent is opened once; the checks, the read and the write all happen in it.
    std::optional<files::Directory> folder;
    try {
        folder.emplace(files_->openFolder(path.parent_path(), files::Directory::Links::follow));
    } catch (const FileError& error) {
        if (error.code() == std::errc::no_such_file_or_directory ||
            error.code() == std::errc::not_a_directory)
            throw QuorvelError::invalidRequest("The export target parent folder does not exist.");
        throw;
    }
    const std::string name = path.filename().string();
    const auto kind = name.empty() ? files::EntryKind::directory : files::entryKindAt(*folder, name);
    if (kind != files::EntryKind::missing && kind != files::EntryKind::regularFile)
        throw QuorvelError::invalidRequest("The export target must be a regular file.");
    const auto existing = readWipedText(*files_, *folder, name);
    const WipedString patched(DotenvCodec::patch(existing ? std::string_view(*existing) : std::string_view(),
                                                 selection.variables, {}));
    requireReadableSize(patched.str(), "The export would make " + path.string());
    // Created 0600 from the start: the values are never readable by others on the way.
    files_->writeAtomically(*folder, name, patched.str(), files::ModePolicy::privateFile);

    // The file and its history entry are one change: an export that cannot be recorded puts the target
    // back (its earlier text, or no file) and fails, as an export to the clipboard does.
    AppState previous = state_;
    state_.auditEvents.push_back(makeEvent(AuditEvent::EventType::exportSecrets,
                                           "Exported " + std::to_string(selection.variables.size()) +
                                               " variables from " + vault.name + " to file",
                                           secretAuditDetails(vault, keysOf(selection.variables), target)));
    try {
        persistChange(std::move(previous));
    } catch (...) {
        putBackExportTarget(*files_, *folder, name, existing, target, std::current_exception());
        throw;
    }
    auto sortedKeys = keysOf(selection.variables);
    std::stable_sort(sortedKeys.begin(), sortedKeys.end(), text::canonicalLess);
    return {vault.id, vault.name, target, sortedKeys};
}

std::vector<DuplicateHint> VaultService::duplicateHints() const {
    const auto state = snapshot();
    std::unordered_map<Uuid, std::vector<const ProjectSecretUse*>> usesBySecret;
    for (const auto& use : state->projectSecretUses)
        if (use.secretID)
            usesBySecret[*use.secretID].push_back(&use);
    const auto retained = retainedSecretIDs(*state);

    // Keyed by the canonical form, so the map's order is the hints' order.
    std::map<std::string, std::vector<const SecretRecord*>> groups;
    for (const auto& record : state->secrets)
        if (retained.contains(record.id))
            groups[text::toNfc(record.key)].push_back(&record);

    std::vector<DuplicateHint> hints;
    for (const auto& [canonicalKey, records] : groups) {
        if (records.size() < 2)
            continue;
        std::set<std::string> fingerprints;
        std::vector<std::string> projectPaths;
        for (const auto* record : records) {
            fingerprints.insert(record->valueFingerprint);
            if (const auto uses = usesBySecret.find(record->id); uses != usesBySecret.end())
                for (const auto* use : uses->second)
                    projectPaths.push_back(use->projectPath);
        }
        const bool match = fingerprints.size() == 1;
        hints.push_back({records.front()->key, sortedDistinct(std::move(projectPaths)), match,
                         match ? DuplicateHint::ConflictState::sameValue
                               : DuplicateHint::ConflictState::conflictingValues});
    }
    return hints;
}

namespace {

std::string droppedEvents(std::size_t count) {
    return count == 1 ? "the history's oldest event was dropped"
                      : "the history's " + std::to_string(count) + " oldest events were dropped";
}

// Routine trimming drops at most about one budget's worth (a merge of two bounded copies); more than that
// means a history written without the bound, which the user hears of once.
std::optional<std::string> retentionNotice(const AuditRetention::Dropped& dropped) {
    if (dropped.size <= AuditRetention::maxHistorySize)
        return std::nullopt;
    return "The history had grown past the " + std::to_string(AuditRetention::maxHistorySize) +
           " bytes that Quorvel keeps: " + droppedEvents(dropped.count);
}

} // namespace

std::vector<AuditEvent> VaultService::mergedHistory(const std::vector<AuditEvent>& loaded) {
    std::vector<AuditEvent> merged = mergedAuditEvents(state_.auditEvents, loaded);
    if (const auto notice = retentionNotice(AuditRetention::keepNewest(merged)))
        addNotice(*notice);
    return merged;
}

void VaultService::boundHistory() {
    if (const auto notice = retentionNotice(AuditRetention::keepNewest(state_.auditEvents)))
        addNotice(*notice);
}

void VaultService::save(Saved what) {
    if (what == Saved::state)
        store_->saveState(state_);
    else
        store_->saveMetadata(state_, journal_.notes());
}

void VaultService::saveWithinCap(Saved what) {
    try {
        save(what);
        return;
    } catch (const StateTooLargeError& refused) {
        if (state_.auditEvents.empty())
            throw;
        const std::vector<AuditEvent> history = state_.auditEvents;
        std::size_t droppedCount = 0;
        std::size_t excess = refused.size() - refused.maxSize();
        for (;;) {
            droppedCount += AuditRetention::dropOldest(state_.auditEvents, excess).count;
            try {
                save(what);
                break;
            } catch (const StateTooLargeError& again) {
                if (state_.auditEvents.empty()) {
                    // Refused as it would have been; the history stays for a later save.
                    state_.auditEvents = history;
                    throw;
                }
                excess = again.size() - again.maxSize();
            }
        }
        addNotice("The vaults and their history would have taken " + std::to_string(refused.size()) +
                  " bytes, more than the " + std::to_string(refused.maxSize()) +
                  " bytes they may take: " + droppedEvents(droppedCount) + " so that they could be saved");
    }
}

} // namespace quorvel
