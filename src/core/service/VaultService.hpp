#pragma once

#include "core/auth/Authenticating.hpp"
#include "core/model/AppState.hpp"
#include "core/model/ApprovalDestination.hpp"
#include "core/model/ApprovalSubject.hpp"
#include "core/model/DetectedDotenvFile.hpp"
#include "core/model/DuplicateHint.hpp"
#include "core/model/MultiLineValue.hpp"
#include "core/service/DotenvFileExportReceipt.hpp"
#include "core/service/FileAccess.hpp"
#include "core/service/SaveJournal.hpp"
#include "core/storage/SecretStoring.hpp"
#include "core/support/FileLock.hpp"
#include "core/support/Mutex.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

// The one owner of the state: every read of secret values, every change and every audit entry goes
// through it. Every operation blocks; callers run them off the GUI thread.
//
// The authenticator is always called with the lock released, so one call waiting in a prompt never
// blocks another. After its prompt an operation takes the lock once and keeps it to its end: the loaded
// flag, the vault lookup, the rollback copy, the change, the file write and the save are never seen
// half done. Snapshots come from a published copy and never wait for the lock.
//
// Other processes may work on the same store (the program and the command-line side): each operation also
// holds the store's file lock, taken after the prompt, and first reads whatever another process wrote
// since this service last read or wrote the store, so no process saves over another's change.
class VaultService {
public:
    // How long an operation waits for another process's operation on the same store.
    static constexpr std::chrono::milliseconds defaultStoreWait{60000};

    // Reads only the redacted copy; never prompts.
    VaultService(std::shared_ptr<SecretStoring> store, std::shared_ptr<Authenticating> authenticator,
                 std::shared_ptr<FileAccess> files = FileAccess::local(), Clock now = currentDate,
                 std::chrono::milliseconds storeWait = defaultStoreWait);

    std::shared_ptr<const AppState> snapshot() const;
    bool hasLoadedSecretState() const;
    // Given once: what an operation did besides its own change: that a save whose outcome was not known, or
    // that did not finish, was settled in its tracked files, or that such a note could not be settled.
    std::optional<std::string> takeNotice();

    void recordAuditEvent(const AuditEvent& event);
    void reload(const std::string& reason);
    std::vector<DuplicateHint> duplicateHints() const;
    void unlock(const std::string& reason, ApprovalCapability capability);
    void unlock(const std::string& reason, const ApprovalSubject& subject);

    EnvVault upsertVault(const std::string& name, const std::string& projectPath,
                         const std::optional<std::string>& dotenvFileName);
    EnvVault createProjectVault(const std::string& name, const std::string& parentDirectory);
    EnvVault renameVault(const Uuid& vaultID, const std::string& name);
    void deleteVault(const Uuid& vaultID);

    // Returns the multi-line values of the text, which are left out and named so the caller can say so.
    std::vector<MultiLineValue> importDotenv(const std::string& text, const Uuid& vaultID,
                                             const std::string& scope);
    void importVariables(const std::vector<EnvVariable>& variables, const Uuid& vaultID);
    void importDetectedDotenvFiles(const std::vector<DetectedDotenvFile>& files,
                                   const std::optional<std::string>& rootName);
    void setVariable(const Uuid& vaultID, const std::string& key, const std::string& value,
                     const std::string& scope);
    void updateVariable(const Uuid& vaultID, const Uuid& variableID, const std::string& key,
                        const std::string& value, const std::string& scope);
    void deleteVariable(const Uuid& vaultID, const Uuid& variableID);

    // Empty or absent keys mean every variable of the vault.
    std::string exportDotenv(const Uuid& vaultID, const std::optional<std::vector<std::string>>& keys,
                             const ApprovalDestination& destination,
                             const std::optional<std::string>& requester);
    DotenvFileExportReceipt exportDotenv(const Uuid& vaultID, const std::string& toFile,
                                         const std::optional<std::vector<std::string>>& keys,
                                         const std::optional<std::string>& requester);

    // Throws the refusal that a change of these variables meets before the password when the vault's tracked
    // file could not take them (DotenvWriteCheck); nothing for a vault that tracks no file or is unknown. It
    // reads the published state, never waiting for an operation, and the file only when a value has no form
    // every reader keeps: for a review shown before the change is asked for.
    void requireWritableInTrackedFile(const Uuid& vaultID, const std::vector<EnvVariable>& upserting) const;

private:
    class Hold;

    // Asks the authenticator with the lock released; a refusal is recorded and rethrown.
    void authenticate(const std::string& reason, const ApprovalSubject& subject) QUORVEL_EXCLUDES(mutex_);
    // Before the password: refuses values the vault's tracked file could not take (DotenvWriteCheck), and
    // those an export to the clipboard or to `target` could not write when the values are read already.
    void requireWritableBeforeAsking(const Uuid& vaultID, const std::vector<EnvVariable>& upserting)
        QUORVEL_EXCLUDES(mutex_);
    void requireWritableInTrackedFile(const EnvVault& tracking,
                                      const std::vector<EnvVariable>& upserting) const;
    void requireExportableBeforeAsking(const Uuid& vaultID,
                                       const std::optional<std::vector<std::string>>& keys,
                                       const std::optional<std::string>& target) QUORVEL_REQUIRES(mutex_);
    void reloadSecretState() QUORVEL_REQUIRES(mutex_);
    // Takes the store's lock for the operation, then reads what another process wrote meanwhile.
    // Returns whether it read the protected state again; `secretsNeeded` when the operation reads it anyway.
    bool lockStore(std::chrono::milliseconds wait, bool secretsNeeded) QUORVEL_REQUIRES(mutex_);
    // Before every write that changes the store: the other processes read it again before their next change.
    void markStoreWritten() QUORVEL_REQUIRES(mutex_);
    // Saves the protected item, then its redacted copy. A failed item write leaves the protected state
    // unread, so the next operation reads the item again before it changes anything.
    void persist() QUORVEL_REQUIRES(mutex_);
    // After a failed change: memory holds `previous` again, and so does the item when the item was written
    // (`saving`) before a later step failed.
    void rollBack(AppState previous, bool saving) QUORVEL_REQUIRES(mutex_);
    // persist(), rolling the change back when it fails.
    void persistChange(AppState previous) QUORVEL_REQUIRES(mutex_);
    void persistAuditEvent(const AuditEvent& event) QUORVEL_REQUIRES(mutex_);
    void recordFailedAuthentication(const std::string& reason, const std::exception_ptr& error)
        QUORVEL_EXCLUDES(mutex_);

    std::size_t vaultIndex(const Uuid& vaultID) const QUORVEL_REQUIRES(mutex_);
    EnvVault upsertVaultWithoutUnlock(const std::string& name, const std::string& projectPath,
                                      const std::optional<std::string>& dotenvFileName)
        QUORVEL_REQUIRES(mutex_);
    // The vault's index; the change is not saved.
    std::size_t upsertVaultInState(const std::string& name, const std::string& projectPath,
                                   const std::optional<std::string>& dotenvFileName) QUORVEL_REQUIRES(mutex_);
    // Places the variables, their records and uses in the vault, unsaved; returns the audit event.
    AuditEvent importIntoState(const std::vector<EnvVariable>& variables, std::size_t vaultIndex,
                               const std::optional<std::string>& dotenvFileName,
                               const std::optional<std::string>& source) QUORVEL_REQUIRES(mutex_);
    void importVariablesWithoutUnlock(const std::vector<EnvVariable>& variables, const Uuid& vaultID,
                                      const std::optional<std::string>& dotenvFileName,
                                      const std::optional<std::string>& source) QUORVEL_REQUIRES(mutex_);
    void removeTrackedUses(std::size_t vaultIndex, const std::vector<std::string>& keys)
        QUORVEL_REQUIRES(mutex_);
    void commitStateWithDotenvPatch(std::size_t vaultIndex, const std::vector<EnvVariable>& upserting,
                                    const std::set<std::string>& removingKeys, AppState previousState,
                                    const std::optional<AuditEvent>& auditEvent) QUORVEL_REQUIRES(mutex_);
    std::vector<std::string> requestedKeySet(const Uuid& vaultID,
                                             const std::optional<std::vector<std::string>>& keys) const
        QUORVEL_REQUIRES(mutex_);
    AuditEvent makeEvent(AuditEvent::EventType type, std::string summary,
                         std::map<std::string, std::string> details) const;
    void publish() QUORVEL_REQUIRES(mutex_) QUORVEL_EXCLUDES(publishedMutex_);
    // The history's bound (AuditRetention): events merged with those read back, and the state's own
    // events before a save. The user hears of a drop larger than one save or merge could cause.
    std::vector<AuditEvent> mergedHistory(const std::vector<AuditEvent>& loaded) QUORVEL_REQUIRES(mutex_);
    void boundHistory() QUORVEL_REQUIRES(mutex_);
    enum class Saved { state, metadata };
    void save(Saved what) QUORVEL_REQUIRES(mutex_);
    // Saves the item or its redacted copy. A state the store refuses for its size loses its oldest history
    // until it fits, and the user is told; one still too large without history is refused with the store's
    // error.
    void saveWithinCap(Saved what) QUORVEL_REQUIRES(mutex_);

    // Writes the tracked files of a change, noted first (beside `stored`, what the store holds now) when the
    // change carries the audit event `eventID`.
    void writeTrackedFiles(const AppState& stored, const std::optional<Uuid>& eventID,
                           const std::vector<SaveJournal::Change>& changes) QUORVEL_REQUIRES(mutex_);
    // After a failed change: the tracked files and the state go back to `previous`, and the change's note
    // goes, or stays while the outcome is not known.
    void undoTrackedFiles(AppState previous, bool saving) QUORVEL_REQUIRES(mutex_);
    // After a failed createProjectVault: the empty file it wrote (while still empty) and the folders it made
    // (the deepest first, while empty) go.
    void removeMadeProject(const std::vector<std::filesystem::path>& folders,
                           const std::optional<std::string>& emptyFile) noexcept;
    void addNotice(std::string sentence) QUORVEL_EXCLUDES(publishedMutex_);

    const std::shared_ptr<SecretStoring> store_;
    const std::shared_ptr<Authenticating> authenticator_;
    const std::shared_ptr<FileAccess> files_;
    const Clock now_;
    const std::chrono::milliseconds storeWait_;

    // Guards the state, and with it every use of the store and every file write.
    mutable Mutex mutex_;
    AppState state_ QUORVEL_GUARDED_BY(mutex_);
    std::atomic<bool> hasLoadedSecretState_ = false;
    // Held while an operation runs.
    std::optional<FileLock> storeLock_ QUORVEL_GUARDED_BY(mutex_);
    // What the lock file said when this service last read or wrote the store; nothing when not known.
    std::optional<std::string> storeGeneration_ QUORVEL_GUARDED_BY(mutex_);
    // The notes of saves that change tracked files, and the save under way.
    SaveJournal journal_ QUORVEL_GUARDED_BY(mutex_);

    mutable Mutex publishedMutex_;
    std::shared_ptr<const AppState> published_ QUORVEL_GUARDED_BY(publishedMutex_);
    std::optional<std::string> notice_ QUORVEL_GUARDED_BY(publishedMutex_);
};

} // namespace quorvel
