/*
 * Turns UI requests into VaultService work and publishes each outcome as Qt properties with change
 * signals. Writes go through perform(): it counts the operation, runs the job on the service pool,
 * and back on the GUI thread either reports the error or copies the service's snapshot, fixes the
 * selection and sets a status. load() creates the one service; unlock() must succeed before
 * reload() and approval reads do anything. The .env scan runs apart on the scan pool, its reports
 * tagged with a generation so only the newest scan's results land.
 */
#include "app/viewmodel/AppModel.hpp"

#include "app/logic/ErrorText.hpp"
#include "app/logic/StatusTexts.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/viewmodel/Outcome.hpp"
#include "core/dotenv/DotenvScan.hpp"
#include "core/model/DetectedFileVault.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/model/SecretValueValidator.hpp"
#include "core/model/TextRequirement.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Text.hpp"
#include "core/support/WipedString.hpp"
#include "platform/linux/LargePageHeap.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace quorvel {

namespace {

// Reason texts passed to the service with its unlock and reload requests.
const char* const unlockReason = "Unlock Quorvel to access your Keychain-backed environment variables.";
const char* const reloadReason = "Reload Quorvel from the system keyring.";

std::string trimmed(std::string_view text) {
    return std::string(text::trimWhitespaceAndNewlines(text));
}

// A linear search that returns nullptr when no vault has the id; the pointer points into the
// current state and holds only while that state lives.
const EnvVault* findVault(const AppState& state, const Uuid& id) {
    for (const auto& vault : state.vaults)
        if (vault.id == id)
            return &vault;
    return nullptr;
}

// Null for no vault or a vault without variables; otherwise the first variable in vault order.
std::optional<Uuid> firstVariableID(const EnvVault* vault) {
    if (!vault || vault->variables.empty())
        return std::nullopt;
    return vault->variables.front().id;
}

// The vault and the one text a status needs, so that no record with values travels back.
struct VaultName {
    Uuid id;
    std::string name;
};

// Stores the value and tells whether it changed: published properties signal only a change.
template <class T, class U> bool replace(T& field, U&& value) {
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

using VoidOutcome = Outcome<std::monostate>;

QFuture<void> done() {
    return QtFuture::makeReadyFuture();
}

} // namespace

// Q_ASSERT, so the thread check is active in debug builds only.
#define QUORVEL_ASSERT_GUI_THREAD() Q_ASSERT(QThread::currentThread() == thread())

// Adapts DotenvScan's directory scan to ScanFunction, forwarding the progress handler and the stop
// token.
AppModel::ScanFunction AppModel::approvedDirectoryScan() {
    return [](std::string_view directory, int maximumDepth, std::size_t maximumVisitedItems,
              const DotenvScanProgressHandler& progress, std::stop_token stop) {
        return DotenvScan::scanApprovedDirectory(directory, maximumDepth, maximumVisitedItems, progress,
                                                 std::move(stop));
    };
}

// Every dependency left empty gets a default: the global thread pool for both pools, currentDate
// for the clock, and the approved-directory scan.
AppModel::AppModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)), state_(std::make_shared<const AppState>()) {
    if (!dependencies_.servicePool)
        dependencies_.servicePool = QThreadPool::globalInstance();
    if (!dependencies_.scanPool)
        dependencies_.scanPool = QThreadPool::globalInstance();
    if (!dependencies_.now)
        dependencies_.now = currentDate;
    if (!dependencies_.scan)
        dependencies_.scan = approvedDirectoryScan();
    if (dependencies_.keychain)
        // Told on the thread that waits; published on this one, and only while the model is there.
        dependencies_.keychain->watchDialogs(
            [model = QPointer<AppModel>(this)](Keychain::DialogWait waiting) {
                // The callback runs on whichever thread waits; queuing the lambda on the
                // application object moves it to the GUI thread, where the QPointer is checked
                // before the model is touched.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [model, waiting] {
                        // Emits only when the wait kind differs from the one already published.
                        if (model && model->keychainDialogWait_ != waiting) {
                            model->keychainDialogWait_ = waiting;
                            emit model->waitingForKeychainDialogChanged();
                        }
                    },
                    Qt::QueuedConnection);
            });
}

// Every answer still on its way is dropped (onGuiThread and the scan's guard); a running scan is told to
// stop. The application drains the pools before it quits.
AppModel::~AppModel() {
    // An empty callback unregisters the model, so no new dialog reports arrive; reports already
    // queued find the QPointer null.
    if (dependencies_.keychain)
        dependencies_.keychain->watchDialogs({});
    if (activeScan_)
        activeScan_->stop.request_stop();
}

void AppModel::dismissKeychainDialog() {
    QUORVEL_ASSERT_GUI_THREAD();
    if (dependencies_.keychain)
        dependencies_.keychain->dismissDialogs();
}

// Falls back to the first vault when nothing is selected or the selected id no longer exists;
// nullptr only when there are no vaults.
const EnvVault* AppModel::selectedVault() const {
    if (selectedVaultID_)
        if (const EnvVault* vault = findVault(*state_, *selectedVaultID_))
            return vault;
    return state_->vaults.empty() ? nullptr : &state_->vaults.front();
}

// Without a service, a vault, or a tracked .env file name on the vault, the review gets an empty
// writeCheck.
DotenvPasteReview AppModel::reviewPaste(std::string_view text, std::string_view scope) const {
    DotenvPasteReview::WriteCheck writeCheck;
    const EnvVault* vault = selectedVault();
    // The service's own check, on its published state: it never waits for an operation that runs.
    if (service_ && vault != nullptr && vault->dotenvFileName)
        writeCheck = [service = service_, vaultID = vault->id](const EnvVariable& variable) {
            service->requireWritableInTrackedFile(vaultID, {variable});
        };
    return DotenvPasteReview::of(text, scope, writeCheck);
}

const EnvVault* AppModel::vaultWithID(const Uuid& id) const {
    return findVault(*state_, id);
}

// Returns the first vault whose project path canonically equals the given one, or nullptr.
const EnvVault* AppModel::vaultForProject(std::string_view projectPath) const {
    // Matched as the service matches a folder to its vault.
    for (const auto& vault : state_->vaults)
        if (text::canonicallyEqual(vault.projectPath, projectPath))
            return &vault;
    return nullptr;
}

void AppModel::setState(std::shared_ptr<const AppState> state) {
    // A null state is ignored, and an equal state is adopted without a signal, so a reload that
    // returns identical data wakes no observer.
    if (!state || state == state_ || *state == *state_) {
        if (state)
            state_ = std::move(state);
        return;
    }
    state_ = std::move(state);
    emit stateChanged();
}

void AppModel::setSelectedVaultID(std::optional<Uuid> id) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (replace(selectedVaultID_, std::move(id)))
        emit selectedVaultIDChanged();
}

void AppModel::setSelectedVariableID(std::optional<Uuid> id) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (replace(selectedVariableID_, std::move(id)))
        emit selectedVariableIDChanged();
}

void AppModel::setStatus(std::string status) {
    if (replace(status_, std::move(status)))
        emit statusChanged();
}

void AppModel::setPresentImporter(bool present) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (replace(presentImporter_, std::move(present)))
        emit presentImporterChanged();
}

void AppModel::setErrorMessage(std::string message) {
    if (replace(errorMessage_, std::move(message)))
        emit errorMessageChanged();
}

// Emits only when a message was actually showing.
void AppModel::dismissError() {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!errorMessage_)
        return;
    errorMessage_.reset();
    emit errorMessageChanged();
}

void AppModel::requestSearchFocus(SearchFocusField field) {
    QUORVEL_ASSERT_GUI_THREAD();
    // A fresh random id on every request, so asking twice for the same field still differs from
    // the last request and signals again.
    searchFocusRequest_ = SearchFocusRequest{Uuid::random(), field};
    emit searchFocusRequestChanged();
}

void AppModel::setDuplicateHints(std::vector<DuplicateHint> hints) {
    if (replace(duplicateHints_, std::move(hints)))
        emit duplicateHintsChanged();
}

void AppModel::setActiveApprovals(std::vector<AuthorizationGrant> approvals) {
    if (replace(activeApprovals_, std::move(approvals)))
        emit activeApprovalsChanged();
}

void AppModel::setDotenvScanState(DotenvScanState state) {
    if (replace(dotenvScanState_, std::move(state)))
        emit dotenvScanStateChanged();
}

// Counts overlapping operations, and isWorkingChanged fires only on the 0-to-1 and 1-to-0
// transitions; two overlapping saves emit twice in all, not four times.
void AppModel::beginOperation() {
    if (operationsInFlight_++ == 0)
        emit isWorkingChanged();
}

void AppModel::endOperation() {
    Q_ASSERT(operationsInFlight_ > 0);
    if (--operationsInFlight_ == 0)
        emit isWorkingChanged();
}

void AppModel::setService(std::shared_ptr<VaultService> service) {
    if (replace(service_, std::move(service)))
        emit serviceChanged();
}

void AppModel::markUnlocked() {
    if (hasUnlockedSecretState_)
        return;
    hasUnlockedSecretState_ = true;
    emit hasUnlockedSecretStateChanged();
}

// Read here, on the GUI thread, rather than in the job: whatever order the workers finish in, the model
// always takes the newest published state.
void AppModel::copyStateFromService() {
    // Both are read on the GUI thread after the job finishes, so the model always shows the
    // service's newest published state.
    setState(service_->snapshot());
    setDuplicateHints(service_->duplicateHints());
}

void AppModel::showServiceNotice() {
    if (auto notice = service_->takeNotice())
        setStatus(std::move(*notice));
}

// Ends the operation started by perform(), or by exportDotenv's own beginOperation(), before
// showing the error, so isWorking drops.
void AppModel::fail(const std::exception_ptr& error) {
    endOperation();
    setErrorMessage(errorText(error));
}

// With no vault id, or a vault without variables, the variable selection is cleared.
void AppModel::selectFirstVariableOf(const std::optional<Uuid>& vaultID) {
    setSelectedVariableID(vaultID ? firstVariableID(vaultWithID(*vaultID)) : std::nullopt);
}

void AppModel::selectFirstVault() {
    setSelectedVaultID(state_->vaults.empty() ? std::nullopt
                                              : std::optional<Uuid>(state_->vaults.front().id));
    setSelectedVariableID(firstVariableID(selectedVault()));
}

// Vault order wins over the order of keys: the first variable, in vault order, whose key
// canonically equals any of them.
std::optional<Uuid> AppModel::firstVariableWithKey(const Uuid& vaultID,
                                                   const std::vector<std::string>& keys) const {
    const EnvVault* vault = vaultWithID(vaultID);
    if (!vault)
        return std::nullopt;
    for (const auto& variable : vault->variables)
        for (const auto& key : keys)
            if (text::canonicallyEqual(variable.key, key))
                return variable.id;
    return std::nullopt;
}

// Keeps the previous vault if it still exists, else takes the first; keeps the previous variable
// only if it is in that vault, else takes the vault's first variable.
void AppModel::restoreSelection(const std::optional<Uuid>& previousVaultID,
                                const std::optional<Uuid>& previousVariableID) {
    const EnvVault* vault = previousVaultID ? vaultWithID(*previousVaultID) : nullptr;
    if (!vault && !state_->vaults.empty())
        vault = &state_->vaults.front();
    setSelectedVaultID(vault ? std::optional<Uuid>(vault->id) : std::nullopt);
    // Read again after the setter, so the check below runs against the vault that is now selected.
    vault = selectedVaultID_ ? vaultWithID(*selectedVaultID_) : nullptr;
    if (vault && previousVariableID &&
        std::any_of(vault->variables.begin(), vault->variables.end(),
                    [&](const EnvVariable& variable) { return variable.id == *previousVariableID; })) {
        setSelectedVariableID(previousVariableID);
        return;
    }
    setSelectedVariableID(firstVariableID(vault));
}

QFuture<void> AppModel::load() {
    QUORVEL_ASSERT_GUI_THREAD();
    // One service for the program's life: a second one would start from the redacted copy, and a later
    // save from the edit box could write an empty value over a real secret.
    if (service_)
        return done();
    // The metadata file is read on the pool: a large one must not freeze the window. The decoded document
    // is freed on the pool thread, whose heap would otherwise keep its pages for the program's life.
    auto makeService = [make = dependencies_.makeService] {
        auto service = make();
        releaseFreedHeap();
        return service;
    };
    // service_ is checked again when the answer arrives: two load() calls before either finishes
    // both start jobs, and only the first answer is published.
    return onGuiThread(this, runJob(dependencies_.servicePool, std::move(makeService)),
                       [this](Outcome<std::shared_ptr<VaultService>> outcome) {
                           if (service_)
                               return;
                           if (!outcome.succeeded()) {
                               setErrorMessage(errorText(outcome.error));
                               return;
                           }
                           // A job that returns a null service publishes nothing and shows no
                           // error.
                           if (*outcome.value)
                               publishLoadedService(std::move(*outcome.value));
                       });
}

// The service, then its snapshot, then the approvals, then the selection, so the selection is
// picked from the loaded vaults; a selection that is already set is kept.
void AppModel::publishLoadedService(std::shared_ptr<VaultService> service) {
    setService(std::move(service));
    copyStateFromService();
    refreshApprovals();
    if (!selectedVaultID_ && !state_->vaults.empty())
        setSelectedVaultID(state_->vaults.front().id);
    if (!selectedVariableID_)
        if (auto first = firstVariableID(selectedVault()))
            setSelectedVariableID(first);
    setStatus("Ready");
}

void AppModel::refreshApprovals() {
    QUORVEL_ASSERT_GUI_THREAD();
    // Not before the first unlock: reading the item may make the keyring show a dialog of its own (an unlock,
    // an access confirmation), which must not come up over the password prompt of the start.
    if (!dependencies_.readValidGrants || !hasUnlockedSecretState_) {
        setActiveApprovals({});
        return;
    }
    // The read talks to the keyring with a bounded wait; it never blocks the window.
    const std::uint64_t request = ++approvalsRequest_;
    auto read = dependencies_.readValidGrants;
    // The time is taken on the GUI thread and handed to the job.
    const Date now = dependencies_.now();
    onGuiThread(this, runJob(dependencies_.servicePool, [read, now] { return read(now); }),
                [this, request](Outcome<std::vector<AuthorizationGrant>> outcome) {
                    if (request != approvalsRequest_)
                        return;
                    // A failed read publishes an empty list rather than an error.
                    setActiveApprovals(outcome.value ? std::move(*outcome.value)
                                                     : std::vector<AuthorizationGrant>{});
                });
}

// Resolves true after the unlock and the state copy, and false with no service or a failed unlock.
// It is not counted as an operation, so isWorking is unaffected.
QFuture<bool> AppModel::unlock() {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_)
        return QtFuture::makeReadyFuture(false);
    auto service = service_;
    return onGuiThread(this,
                       runJob(dependencies_.servicePool,
                              [service] { service->unlock(unlockReason, ApprovalCapability::readSecrets); }),
                       [this](VoidOutcome outcome) {
                           // A failed unlock copies nothing: it shows the error and the Locked
                           // status.
                           if (!outcome.succeeded()) {
                               setErrorMessage(errorText(outcome.error));
                               setStatus("Locked");
                               return false;
                           }
                           copyStateFromService();
                           // markUnlocked comes before refreshApprovals, which reads the keyring
                           // only once the state is unlocked.
                           markUnlocked();
                           refreshApprovals();
                           setStatus("Unlocked with device authentication");
                           showServiceNotice();
                           return true;
                       });
}

// The job runs on the service pool against a captured copy of the shared service pointer, which
// keeps the service alive for it. apply runs on the GUI thread with the job's value. On failure,
// fail() ends the operation and the future carries a default Applied, such as false for bool; on
// success the service notice is shown before endOperation.
template <class Job, class Apply> auto AppModel::perform(Job job, Apply apply) {
    beginOperation();
    auto work = [service = service_, job = std::move(job)]() mutable { return job(*service); };
    using Result = OutcomeOf<decltype(work)>;
    using Applied = std::invoke_result_t<Apply&, const decltype(*std::declval<Result>().value)&>;
    return onGuiThread(this, runJob(dependencies_.servicePool, std::move(work)),
                       [this, apply = std::move(apply)](Result outcome) mutable -> Applied {
                           if (!outcome.succeeded()) {
                               fail(outcome.error);
                               if constexpr (!std::is_void_v<Applied>)
                                   return Applied{};
                               else
                                   return;
                           }
                           if constexpr (std::is_void_v<Applied>) {
                               apply(*outcome.value);
                               showServiceNotice();
                               endOperation();
                           } else {
                               Applied result = apply(*outcome.value);
                               showServiceNotice();
                               endOperation();
                               return result;
                           }
                       });
}

QFuture<void> AppModel::reload(std::string reason) {
    QUORVEL_ASSERT_GUI_THREAD();
    // Skipped while any operation runs, so a reload never overlaps a write; the request is not
    // queued for later.
    if (!service_ || !hasUnlockedSecretState_ || isWorking())
        return done();
    // The service's own reason, whatever the caller's status text.
    return perform([](VaultService& service) { service.reload(reloadReason); },
                   [this, reason = std::move(reason), previousVaultID = selectedVaultID_,
                    previousVariableID = selectedVariableID_](const auto&) {
                       copyStateFromService();
                       refreshApprovals();
                       restoreSelection(previousVaultID, previousVariableID);
                       setStatus(reason);
                   });
}

std::optional<AppModel::ProjectFields>
AppModel::requireProjectFields(std::string_view name, std::string_view folder, const char* folderRequired) {
    // Both fields are trimmed; the name is checked first, and the first empty field sets its error
    // and gives nullopt.
    ProjectFields fields{trimmed(name), trimmed(folder)};
    if (fields.name.empty()) {
        setErrorMessage("Project name is required.");
        return std::nullopt;
    }
    if (fields.folder.empty()) {
        setErrorMessage(folderRequired);
        return std::nullopt;
    }
    return fields;
}

QFuture<void> AppModel::createNewProject(std::string name, std::string parentDirectory) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_)
        return done();
    auto required = requireProjectFields(name, parentDirectory, "Parent folder is required.");
    if (!required)
        return done();
    return perform(
        [trimmedName = std::move(required->name),
         trimmedFolder = std::move(required->folder)](VaultService& service) {
            const EnvVault vault = service.createProjectVault(trimmedName, trimmedFolder);
            // Only the id and the name travel back to the GUI thread, never the vault's values.
            return VaultName{vault.id, vault.name};
        },
        [this](const VaultName& vault) {
            copyStateFromService();
            setSelectedVaultID(vault.id);
            selectFirstVariableOf(vault.id);
            setStatus("Created " + vault.name + " with .env");
        });
}

QFuture<void> AppModel::uploadDetectedDotenvFiles(std::string name, std::string projectPath,
                                                  std::vector<DetectedDotenvFile> files) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_)
        return done();
    auto required = requireProjectFields(name, projectPath, "Project path is required.");
    if (!required)
        return done();
    std::string trimmedName = std::move(required->name);
    std::string trimmedPath = std::move(required->folder);
    // The status text and the first project are worked out on the GUI thread, before the files
    // move into the job.
    std::string status = files.empty() ? "Uploaded " + trimmedName : statuses::uploadedFiles(files);
    // Each file goes to the vault of its own folder, the first file's vault being the one shown.
    std::string firstProject =
        files.empty() ? std::string() : DetectedFileVault::of(files.front(), trimmedName).projectPath;
    return perform(
        [trimmedName, trimmedPath, files = std::move(files)](VaultService& service) -> std::optional<Uuid> {
            // With no files, the folder alone becomes a vault through upsert and its id is
            // returned; with files, the vault is found afterwards by the first file's project
            // path.
            if (files.empty())
                return service.upsertVault(trimmedName, paths::expandTilde(trimmedPath), std::nullopt).id;
            service.importDetectedDotenvFiles(files, trimmedName);
            return std::nullopt;
        },
        [this, status = std::move(status),
         firstProject = std::move(firstProject)](const std::optional<Uuid>& upserted) {
            copyStateFromService();
            const EnvVault* vault = upserted ? vaultWithID(*upserted) : vaultForProject(firstProject);
            if (vault) {
                setSelectedVaultID(vault->id);
                selectFirstVariableOf(vault->id);
            } else {
                // When neither lookup finds a vault, the first vault and its first variable are
                // selected.
                selectFirstVault();
            }
            setStatus(status);
        });
}

QFuture<void> AppModel::renameVault(Uuid vaultID, std::string name) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_)
        return done();
    return perform(
        [vaultID, name = std::move(name)](VaultService& service) {
            const EnvVault vault = service.renameVault(vaultID, name);
            return VaultName{vault.id, vault.name};
        },
        [this](const VaultName& vault) {
            copyStateFromService();
            // The renamed vault is selected by id, whatever was selected before.
            setSelectedVaultID(vault.id);
            setStatus("Renamed vault to " + vault.name);
        });
}

QFuture<void> AppModel::deleteVault(Uuid vaultID, std::string vaultName) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_)
        return done();
    return perform([vaultID](VaultService& service) { service.deleteVault(vaultID); },
                   [this, vaultID, vaultName = std::move(vaultName)](const auto&) {
                       copyStateFromService();
                       // The selection moves only when the deleted vault was the selected one.
                       if (selectedVaultID_ == vaultID)
                           selectFirstVault();
                       setStatus("Deleted " + vaultName + " from Quorvel");
                   });
}

QFuture<bool> AppModel::setVariable(std::string key, std::string value, std::string scope) {
    QUORVEL_ASSERT_GUI_THREAD();
    // selectedVault falls back to the first vault, so the write goes there when nothing is
    // selected; the future resolves false only with no service or no vaults.
    if (!service_ || !selectedVault())
        return QtFuture::makeReadyFuture(false);
    const Uuid vaultID = selectedVault()->id;
    return perform([vaultID, key, value = std::move(value), scope = std::move(scope)](
                       VaultService& service) { service.setVariable(vaultID, key, value, scope); },
                   [this, vaultID, key](const auto&) {
                       copyStateFromService();
                       // Selects the saved variable by its key, or clears the selection when no
                       // variable matches.
                       setSelectedVariableID(firstVariableWithKey(vaultID, {key}));
                       setStatus("Saved " + key);
                       return true;
                   });
}

QFuture<bool> AppModel::importPastedDotenv(std::vector<EnvVariable> variables) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_ || !selectedVault())
        return QtFuture::makeReadyFuture(false);
    // An empty list is refused with an error before any operation is counted.
    if (variables.empty()) {
        setErrorMessage("Paste at least one valid environment variable.");
        return QtFuture::makeReadyFuture(false);
    }
    const Uuid vaultID = selectedVault()->id;
    // Keys are copied out before the variables move into the job, so the new selection can be
    // found afterwards.
    std::vector<std::string> keys;
    keys.reserve(variables.size());
    for (const auto& variable : variables)
        keys.push_back(variable.key);
    // The status is built from the count and the first key before the variables move.
    std::string status = statuses::savedPasted(variables.size(), variables.front().key);
    return perform([vaultID, variables = std::move(variables)](
                       VaultService& service) { service.importVariables(variables, vaultID); },
                   [this, vaultID, keys = std::move(keys), status = std::move(status)](const auto&) {
                       copyStateFromService();
                       setSelectedVariableID(firstVariableWithKey(vaultID, keys));
                       setStatus(status);
                       return true;
                   });
}

QFuture<void> AppModel::updateSelectedVariable(std::string key, std::string value, std::string scope) {
    QUORVEL_ASSERT_GUI_THREAD();
    // Does nothing without a selected variable.
    if (!service_ || !selectedVault() || !selectedVariableID_)
        return done();
    const Uuid vaultID = selectedVault()->id;
    // Ids are captured now, so a selection change while the job runs does not redirect the write.
    const Uuid variableID = *selectedVariableID_;
    return perform(
        [vaultID, variableID, key, value = std::move(value), scope = std::move(scope)](
            VaultService& service) { service.updateVariable(vaultID, variableID, key, value, scope); },
        [this, key](const auto&) {
            copyStateFromService();
            setStatus("Updated " + key);
        });
}

QFuture<void> AppModel::deleteVariable(Uuid variableID, std::string key) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_ || !selectedVault())
        return done();
    const Uuid vaultID = selectedVault()->id;
    return perform(
        [vaultID, variableID](VaultService& service) { service.deleteVariable(vaultID, variableID); },
        [this, vaultID, key = std::move(key)](const auto&) {
            copyStateFromService();
            // After a delete the vault's first remaining variable is selected, whatever was
            // selected before.
            selectFirstVariableOf(vaultID);
            setStatus("Removed " + key);
        });
}

QFuture<void> AppModel::importDotenv(std::filesystem::path file) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_ || !selectedVault())
        return done();
    const Uuid vaultID = selectedVault()->id;
    return perform(
        [vaultID, file = std::move(file)](VaultService& service) {
            // A regular file only, never through a link, never blocking on a pipe, size capped; bytes that
            // are not UTF-8 are refused rather than replaced.
            const std::string contents = files::readRegularFile(file);
            // A file whose bytes are not valid UTF-8 throws here, and the error reaches the user
            // through fail().
            text::requireValidUtf8(contents, "The file “" + file.filename().string() + "”");
            // Imports into the "project" scope and returns the multi-line values the service left
            // out.
            return service.importDotenv(contents, vaultID, "project");
        },
        [this](const std::vector<MultiLineValue>& leftOut) {
            copyStateFromService();
            // Otherwise the status keeps its text.
            if (!leftOut.empty())
                setStatus(statuses::multiLineValuesLeftOut(leftOut));
        });
}

QFuture<void> AppModel::exportDotenv(std::optional<std::vector<std::string>> keys) {
    QUORVEL_ASSERT_GUI_THREAD();
    if (!service_ || !selectedVault())
        return done();
    // Reads the model's published copy, not the service's.
    const EnvVault& vault = *selectedVault();
    const Uuid vaultID = vault.id;

    // Taken from the model's copy: values that still hold the redacted placeholder are never exported.
    const bool everyVariable = !keys || keys->empty();
    // A nullopt or empty key list means every variable; keys match canonically, and each matching
    // variable lands in exactly one of the two lists.
    std::vector<std::string> exportable;
    std::vector<std::string> skipped;
    for (const auto& variable : vault.variables) {
        if (!everyVariable && std::none_of(keys->begin(), keys->end(), [&](const std::string& key) {
                return text::canonicallyEqual(variable.key, key);
            }))
            continue;
        if (SecretValueValidator::containsRedactedPlaceholder(variable.value))
            skipped.push_back(variable.key);
        else
            exportable.push_back(variable.key);
    }
    // Skipped keys are sorted canonically, so the status lists them in a stable order.
    std::sort(skipped.begin(), skipped.end(),
              [](const std::string& a, const std::string& b) { return text::canonicalLess(a, b); });
    // The requested count is 0 when everything is exported; keys {A, B, C} with B still redacted
    // give two exportable keys, skipped {B} and a requested count of 3.
    std::string status = statuses::exported(exportable.size(), skipped, everyVariable ? 0 : keys->size());

    if (exportable.empty()) {
        // Nothing reaches the service, where an empty key list would mean every variable.
        beginOperation();
        // Paired with the beginOperation just above, so that fail() can end it and the counter
        // stays balanced.
        fail(std::make_exception_ptr(QuorvelError::invalidRequest(
            "Selected variables only contain redacted placeholders. Paste the unmasked secret values before "
            "exporting.")));
        return done();
    }
    // No snapshot after an export: its audit entry arrives with the next operation that copies one.
    return perform(
        [vaultID, exportable = std::move(exportable)](VaultService& service) {
            // Shared, not copied, on its way through the futures, and wiped once the last of them goes.
            return std::make_shared<const WipedString>(
                service.exportDotenv(vaultID, exportable, ApprovalDestination::clipboard(), std::nullopt));
        },
        [this, status = std::move(status)](const std::shared_ptr<const WipedString>& text) {
            copySensitiveToClipboard(text->str(), std::nullopt);
            setStatus(status);
        });
}

// Stops any running scan before starting the new one; a scan counts only while activeScan_ holds
// its generation.
void AppModel::startApprovedDotenvScan(std::string projectPath) {
    QUORVEL_ASSERT_GUI_THREAD();
    const std::string path = trimmed(projectPath);
    if (path.empty()) {
        setErrorMessage("Folder path is required.");
        return;
    }
    if (activeScan_)
        activeScan_->stop.request_stop();
    activeScan_.reset();
    const std::string expanded = paths::expandTilde(path);
    // Generations only increase: after scans 1 and 2 start, scan 1's late reports and outcome
    // carry 1, not 2, and are dropped.
    const std::uint64_t generation = ++latestScanGeneration_;
    std::stop_source stop;
    activeScan_ = ScanHandle{generation, stop};
    // Published at once with zero progress and the expanded path, so the view shows the scan
    // before the first report arrives.
    setDotenvScanState(scanstate::Scanning{DotenvScanProgress{0, 0, 0, expanded}});
    setStatus("Scanning for .env files...");

    // The worker posts its reports and then its outcome, in that order, into the GUI thread's queue.
    QThreadPool* pool = dependencies_.scanPool;
    auto scan = dependencies_.scan;
    // Posted to the application, not to the model: a worker never touches a model that may be gone, and the
    // guard, read on the GUI thread only, drops a report that comes after it.
    pool->start([guard = QPointer<AppModel>(this), scan, expanded, generation, token = stop.get_token()] {
        const auto post = [](auto deliver) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(deliver), Qt::QueuedConnection);
        };
        std::optional<std::vector<DetectedDotenvFile>> files;
        std::exception_ptr error;
        // Any exception, cancellation included, is caught and carried to the GUI thread as an
        // exception_ptr.
        try {
            files = scan(
                expanded, DotenvScanOptions::approvedDirectoryDefaultDepth,
                DotenvScanOptions::approvedDirectoryMaximumVisitedItems,
                [post, guard, generation](const DotenvScanProgress& progress) {
                    post([guard, generation, progress] {
                        if (guard)
                            guard->onScanProgress(generation, progress);
                    });
                },
                token);
        } catch (...) {
            error = std::current_exception();
        }
        post([guard, generation, files = std::move(files), error]() mutable {
            if (guard)
                guard->onScanOutcome(generation, std::move(files), error);
        });
    });
}

void AppModel::onScanProgress(std::uint64_t generation, const DotenvScanProgress& progress) {
    // Drops reports of a scan that was replaced, reset, or asked to stop.
    if (!activeScan_ || activeScan_->generation != generation || activeScan_->stop.stop_requested())
        return;
    setDotenvScanState(scanstate::Scanning{progress});
}

void AppModel::onScanOutcome(std::uint64_t generation, std::optional<std::vector<DetectedDotenvFile>> files,
                             std::exception_ptr error) {
    // Replaced by a newer scan: only the newest one's outcome shows.
    if (generation != latestScanGeneration_)
        return;
    // False when the handle has been dropped or belongs to another scan.
    const bool current = activeScan_ && activeScan_->generation == generation;
    // Stopped (cancelled or reset meanwhile): a late result or error still reads as cancelled.
    if (!current || activeScan_->stop.stop_requested()) {
        setDotenvScanState(scanstate::Cancelled{});
        setStatus("Cancelled .env scan");
        return;
    }
    // Cleared before publishing, so a completed scan leaves no active handle behind.
    activeScan_.reset();
    if (files) {
        const std::size_t count = files->size();
        setDotenvScanState(scanstate::Completed{std::move(*files)});
        setStatus(statuses::detectedFiles(count));
        return;
    }
    // Rethrown only to tell cancellation apart from other failures; any other exception falls
    // through to the failure path below.
    try {
        std::rethrow_exception(error);
    } catch (const DotenvScanCancelled&) {
        setDotenvScanState(scanstate::Cancelled{});
        setStatus("Cancelled .env scan");
        return;
    } catch (...) {
    }
    const std::string message = errorText(error);
    // The message goes both to the scan state and to the error shown to the user.
    setDotenvScanState(scanstate::Failed{message});
    setErrorMessage(message);
    setStatus("Scan failed");
}

// Only requests the stop and keeps the handle, so later reports are dropped and the outcome reads
// as cancelled.
void AppModel::stopDotenvScan() {
    if (activeScan_)
        activeScan_->stop.request_stop();
}

// Publishes Cancelled at once and drops the handle, so the worker's eventual outcome finds no
// current scan and also lands as Cancelled.
void AppModel::cancelDotenvScan() {
    QUORVEL_ASSERT_GUI_THREAD();
    stopDotenvScan();
    activeScan_.reset();
    setDotenvScanState(scanstate::Cancelled{});
    setStatus("Cancelled .env scan");
}

// Stops any scan, drops its handle, and shows the Idle state.
void AppModel::resetDotenvScan() {
    QUORVEL_ASSERT_GUI_THREAD();
    stopDotenvScan();
    activeScan_.reset();
    setDotenvScanState(scanstate::Idle{});
}

} // namespace quorvel
