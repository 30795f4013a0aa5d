#pragma once

#include "app/logic/DotenvScanState.hpp"
#include "app/logic/SearchFocusRequest.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"
#include "core/dotenv/DotenvScanProgress.hpp"
#include "core/model/AppState.hpp"
#include "core/model/AuthorizationGrant.hpp"
#include "core/model/DetectedDotenvFile.hpp"
#include "core/model/DuplicateHint.hpp"
#include "core/model/EnvVault.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/Keychain.hpp"
#include "core/support/Date.hpp"

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class QThreadPool;

namespace quorvel {

class ClipboardPort;

// The window's view of the vault service. It lives on the GUI thread and every public member is called
// from there. Each published property has a getter and a change signal, emitted after the value is stored
// and only when it changed. Service calls run on the service pool (several threads, so a waiting prompt
// never blocks another call) and their results are applied back on the GUI thread; scans run on a pool of
// their own. Nothing here waits on the GUI thread.
class AppModel : public QObject {
    Q_OBJECT

public:
    using ScanFunction = std::function<std::vector<DetectedDotenvFile>(
        std::string_view directory, int maximumDepth, std::size_t maximumVisitedItems,
        const DotenvScanProgressHandler& progress, std::stop_token stop)>;

    // What the model needs from outside; the program wires the real services, tests their own.
    struct Dependencies {
        // Builds the service (store and authenticator included); may throw. Called by load(), on the
        // service pool.
        std::function<std::shared_ptr<VaultService>()> makeService;
        // The command-line grants valid at the given time; may throw; never prompts.
        std::function<std::vector<AuthorizationGrant>(Date)> readValidGrants;
        Clock now = currentDate;
        std::shared_ptr<ClipboardPort> clipboard;
        ScanFunction scan;
        // The keychain under the service, whose waits on its provider's dialogs the model shows and may
        // dismiss; none when the store has no such dialogs.
        std::shared_ptr<Keychain> keychain;
        // Not owned: they outlive the model and are drained before it goes.
        QThreadPool* servicePool = nullptr;
        QThreadPool* scanPool = nullptr;
    };

    // The production scan: the walk of a folder the user approved.
    static ScanFunction approvedDirectoryScan();

    explicit AppModel(Dependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    // Published state.
    const AppState& state() const { return *state_; }
    const std::optional<Uuid>& selectedVaultID() const { return selectedVaultID_; }
    const std::optional<Uuid>& selectedVariableID() const { return selectedVariableID_; }
    // The selected vault, else the first vault; null only without vaults. Valid until the next stateChanged.
    const EnvVault* selectedVault() const;
    // The vault with that id; null when there is none. Valid until the next stateChanged.
    const EnvVault* vaultWithID(const Uuid& id) const;
    const std::string& status() const { return status_; }
    bool presentImporter() const { return presentImporter_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::vector<DuplicateHint>& duplicateHints() const { return duplicateHints_; }
    const std::vector<AuthorizationGrant>& activeApprovals() const { return activeApprovals_; }
    const DotenvScanState& dotenvScanState() const { return dotenvScanState_; }
    const std::optional<SearchFocusRequest>& searchFocusRequest() const { return searchFocusRequest_; }
    // Some operation is in flight; each one counts, so the busy state ends with the last of them.
    bool isWorking() const { return operationsInFlight_ > 0; }
    bool hasUnlockedSecretState() const { return hasUnlockedSecretState_; }
    // The keychain waits on its provider's own dialog (an unlock prompt that a person answers).
    bool isWaitingForKeychainDialog() const { return keychainDialogWait_ != Keychain::DialogWait::none; }
    Keychain::DialogWait keychainDialogWait() const { return keychainDialogWait_; }
    const std::shared_ptr<VaultService>& service() const { return service_; }
    // The review of pasted dotenv text for the selected vault: a line whose value its tracked file could not
    // take, which Save would refuse before the password, is a diagnostic too.
    DotenvPasteReview reviewPaste(std::string_view text, std::string_view scope) const;

    // Written by the window and the menu only.
    void setSelectedVaultID(std::optional<Uuid> id);
    void setSelectedVariableID(std::optional<Uuid> id);
    void setPresentImporter(bool present);
    void dismissError();
    // Dismisses the provider's dialog waited on: the unlock that waits ends as dismissed.
    void dismissKeychainDialog();
    void requestSearchFocus(SearchFocusField field);

    // Builds the service on the service pool and publishes its redacted state; does nothing once a
    // service exists.
    QFuture<void> load();
    // Returns at once; the latest request's answer lands later. Any error gives no approvals.
    void refreshApprovals();
    QFuture<bool> unlock();
    QFuture<void> reload(std::string reason);

    QFuture<void> createNewProject(std::string name, std::string parentDirectory);
    QFuture<void> uploadDetectedDotenvFiles(std::string name, std::string projectPath,
                                            std::vector<DetectedDotenvFile> files);
    QFuture<void> renameVault(Uuid vaultID, std::string name);
    QFuture<void> deleteVault(Uuid vaultID, std::string vaultName);
    // True once the variable is stored; false when nothing was (no vault, a refusal, a failure).
    QFuture<bool> setVariable(std::string key, std::string value, std::string scope);
    QFuture<bool> importPastedDotenv(std::vector<EnvVariable> variables);
    QFuture<void> updateSelectedVariable(std::string key, std::string value, std::string scope);
    QFuture<void> deleteVariable(Uuid variableID, std::string key);
    QFuture<void> importDotenv(std::filesystem::path file);
    // Absent or empty keys mean every variable of the selected vault.
    QFuture<void> exportDotenv(std::optional<std::vector<std::string>> keys);

    void startApprovedDotenvScan(std::string projectPath);
    void cancelDotenvScan();
    void resetDotenvScan();
    // Requests the stop of a running scan without changing the published state (at quit).
    void stopDotenvScan();
    bool hasActiveScan() const { return activeScan_.has_value(); }

    void copyToClipboard(const std::string& text, const std::string& label);
    void copySensitiveToClipboard(const std::string& text, std::optional<std::string> label);

signals:
    void stateChanged();
    void selectedVaultIDChanged();
    void selectedVariableIDChanged();
    void statusChanged();
    void presentImporterChanged();
    void errorMessageChanged();
    void duplicateHintsChanged();
    void activeApprovalsChanged();
    void dotenvScanStateChanged();
    void searchFocusRequestChanged();
    void isWorkingChanged();
    void hasUnlockedSecretStateChanged();
    void waitingForKeychainDialogChanged();
    void serviceChanged();

private:
    struct ScanHandle {
        std::uint64_t generation;
        std::stop_source stop;
    };

    void setState(std::shared_ptr<const AppState> state);
    void setStatus(std::string status);
    void setErrorMessage(std::string message);
    void setDuplicateHints(std::vector<DuplicateHint> hints);
    void setActiveApprovals(std::vector<AuthorizationGrant> approvals);
    void setDotenvScanState(DotenvScanState state);
    // One more operation in flight, or one fewer; isWorkingChanged only when the count leaves or reaches 0.
    void beginOperation();
    void endOperation();
    void setService(std::shared_ptr<VaultService> service);
    void markUnlocked();
    void publishLoadedService(std::shared_ptr<VaultService> service);

    // The newest published state and hints of the service.
    void copyStateFromService();
    void restoreSelection(const std::optional<Uuid>& previousVaultID,
                          const std::optional<Uuid>& previousVariableID);
    void selectFirstVariableOf(const std::optional<Uuid>& vaultID);
    // A project flow's trimmed name and folder, or nothing after the alert that names the first one missing.
    struct ProjectFields {
        std::string name;
        std::string folder;
    };
    std::optional<ProjectFields> requireProjectFields(std::string_view name, std::string_view folder,
                                                      const char* folderRequired);
    // The vault of that project folder; null when there is none. Valid until the next stateChanged.
    const EnvVault* vaultForProject(std::string_view projectPath) const;
    // The first vault of the state and its first variable, or none.
    void selectFirstVault();
    // In vault order, the first variable of that vault whose key is one of `keys`.
    std::optional<Uuid> firstVariableWithKey(const Uuid& vaultID, const std::vector<std::string>& keys) const;
    // The frame of every changing operation: counts it in flight and runs `job` with the service on the
    // service pool; back on the GUI thread either applies the result and counts it out, or counts it out
    // and then shows the error, leaving state, selection and status alone.
    template <class Job, class Apply> auto perform(Job job, Apply apply);
    // What the service said besides the operation's own result replaces the status.
    void showServiceNotice();
    // The operation counted out first, then the alert.
    void fail(const std::exception_ptr& error);

    void onScanProgress(std::uint64_t generation, const DotenvScanProgress& progress);
    void onScanOutcome(std::uint64_t generation, std::optional<std::vector<DetectedDotenvFile>> files,
                       std::exception_ptr error);

    Dependencies dependencies_;
    std::shared_ptr<VaultService> service_;

    std::shared_ptr<const AppState> state_;
    std::optional<Uuid> selectedVaultID_;
    std::optional<Uuid> selectedVariableID_;
    std::string status_ = "Locked";
    bool presentImporter_ = false;
    std::optional<std::string> errorMessage_;
    std::vector<DuplicateHint> duplicateHints_;
    std::vector<AuthorizationGrant> activeApprovals_;
    DotenvScanState dotenvScanState_ = scanstate::Idle{};
    std::optional<SearchFocusRequest> searchFocusRequest_;
    int operationsInFlight_ = 0;
    bool hasUnlockedSecretState_ = false;
    Keychain::DialogWait keychainDialogWait_ = Keychain::DialogWait::none;

    std::uint64_t approvalsRequest_ = 0;
    std::optional<ScanHandle> activeScan_;
    std::uint64_t latestScanGeneration_ = 0;
};

} // namespace quorvel
