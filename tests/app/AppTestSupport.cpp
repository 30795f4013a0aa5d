/*
 * Gives the app tests a harness around one AppModel. It builds the model's dependencies over a
 * file store in a temporary folder, a scripted prompt, the test's own clock and two thread pools.
 * It then drives the GUI thread's event loop until futures finish or nothing is left to deliver. A
 * test makes or loads the model (unlocked() calls loaded(), which calls make() when no model
 * exists) and watches it through SignalLog and EventCount. The destructor releases held prompts
 * and scans and drains both pools before the model is destroyed.
 */
#include "app/AppTestSupport.hpp"

#include "core/service/VaultService.hpp"

#include <QDeadlineTimer>
#include <QThread>
#include <utility>

namespace quorvel::testing {

EventCount::EventCount(QObject& target, std::optional<QEvent::Type> type) : target_(target), type_(type) {
    target_.installEventFilter(this);
}

EventCount::~EventCount() {
    target_.removeEventFilter(this);
}

bool EventCount::eventFilter(QObject*, QEvent* event) {
    if (!type_ || event->type() == *type_)
        ++count;
    // Returning false lets every event go on to its receiver; the count only watches.
    return false;
}

// The deadline is checked only after done() returns false, so a condition that already holds
// returns true even with a zero limit; each pass handles events for at most 10 ms.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Between passes the pool threads get a turn even when the queue was empty.
        QThread::yieldCurrentThread();
    }
    return true;
}

// A null vault gives nullptr; with duplicate keys the first in the vault's order is returned.
const EnvVariable* variableNamed(const EnvVault* vault, const std::string& key) {
    if (vault)
        for (const auto& variable : vault->variables)
            if (variable.key == key)
                return &variable;
    return nullptr;
}

SignalLog::SignalLog(AppModel& model) {
    // Each entry pairs a name with a pointer to one of the model's change signals, so watching
    // another signal takes one more entry.
    const std::vector<std::pair<const char*, void (AppModel::*)()>> changeSignals = {
        {"state", &AppModel::stateChanged},
        {"selectedVaultID", &AppModel::selectedVaultIDChanged},
        {"selectedVariableID", &AppModel::selectedVariableIDChanged},
        {"status", &AppModel::statusChanged},
        {"presentImporter", &AppModel::presentImporterChanged},
        {"errorMessage", &AppModel::errorMessageChanged},
        {"duplicateHints", &AppModel::duplicateHintsChanged},
        {"activeApprovals", &AppModel::activeApprovalsChanged},
        {"dotenvScanState", &AppModel::dotenvScanStateChanged},
        {"searchFocusRequest", &AppModel::searchFocusRequestChanged},
        {"isWorking", &AppModel::isWorkingChanged},
        {"hasUnlockedSecretState", &AppModel::hasUnlockedSecretStateChanged},
        {"service", &AppModel::serviceChanged},
    };
    for (const auto& [name, signal] : changeSignals)
        QObject::connect(&model, signal, receiver_.get(), [this, name = name] { names.emplace_back(name); });
}

// Order and duplicates are kept: if names is {"status", "state", "status"} and wanted is
// {"status"}, the result is {"status", "status"}; an empty wanted list gives an empty result.
std::vector<std::string> SignalLog::only(const std::vector<std::string>& wanted) const {
    std::vector<std::string> result;
    for (const auto& name : names)
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            result.push_back(name);
    return result;
}

// statePath and store use dir, and store uses statePath, which holds only because the header
// declares dir, statePath, grantsPath and store in that order.
AppModelHarness::AppModelHarness()
    : statePath(dir / "data" / "state.json"), grantsPath(dir / "data" / "grants.json"),
      store(std::make_shared<FileStateStore>(statePath)) {
    servicePool.setMaxThreadCount(4);
    scanPool.setMaxThreadCount(2);
}

AppModelHarness::~AppModelHarness() {
    // Nothing may stay blocked: release held prompts and scans, then drain before the model goes.
    prompt->release();
    if (model)
        model->stopDotenvScan();
    servicePool.waitForDone();
    scanPool.waitForDone();
    // Delivers what the drained jobs posted while the model that receives it still exists.
    QCoreApplication::processEvents();
    model.reset();
}

AppModel::Dependencies AppModelHarness::dependencies() {
    AppModel::Dependencies deps;
    // The factory holds its own copies of the shared store and prompt, so every service it makes
    // shares them; the clock lambdas capture this and read now as the test changes it, so they
    // must not outlive the harness.
    auto store = this->store;
    auto prompt = this->prompt;
    // The services keep the harness's time, as the model does, so that what they stamp reads true in it.
    deps.makeService = [this, store, prompt] {
        return std::make_shared<VaultService>(store, prompt, FileAccess::local(), [this] { return now; });
    };
    const auto grants = grantsPath;
    // Each call builds a fresh grant store over the file path, asked for grants valid at the given
    // time.
    deps.readValidGrants = [grants](Date at) { return FileAuthorizationGrantStore(grants).validGrants(at); };
    deps.now = [this] { return now; };
    deps.clipboard = clipboard;
    deps.scan = AppModel::approvedDirectoryScan();
    deps.servicePool = &servicePool;
    deps.scanPool = &scanPool;
    return deps;
}

AppModel& AppModelHarness::make(AppModel::Dependencies deps) {
    model = std::make_unique<AppModel>(std::move(deps));
    return *model;
}

AppModel& AppModelHarness::loaded() {
    if (!model)
        make();
    await(model->load());
    // The approvals arrive on their own; let them land so that later signal logs see only the operation.
    EXPECT_TRUE(runUntilQuiet()) << "the approvals did not arrive";
    return *model;
}

AppModel& AppModelHarness::unlocked() {
    loaded();
    EXPECT_TRUE(await(model->unlock()));
    return *model;
}

bool AppModelHarness::runUntilQuiet() {
    EventCount delivered(*QCoreApplication::instance());
    return spinUntil([&] {
        // A job ends only after its answer is posted: once the pool is idle, one empty pass shows that
        // nothing is left, since a job can only start from an event.
        if (servicePool.activeThreadCount() > prompt->held())
            return false;
        const int before = delivered.count;
        QCoreApplication::processEvents();
        // processEvents alone leaves deferred deletes queued, so they are sent here as part of the
        // same pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return delivered.count == before;
    });
}

AppModelHarness::Seeded AppModelHarness::seed() {
    // The seeding service gets its own authenticator, so the harness's scripted prompt sees none
    // of these unlocks.
    auto approving = std::make_shared<ScriptedAuthenticator>();
    VaultService service(store, approving, FileAccess::local(), [this] { return now; });
    service.unlock("seed", ApprovalCapability::readSecrets);
    Seeded ids{};
    ids.alpha = service.upsertVault("alpha", (dir / "alpha").string(), std::nullopt).id;
    service.setVariable(ids.alpha, "API_KEY", "alpha-secret-1", "project");
    service.setVariable(ids.alpha, "DB_URL", "alpha-secret-2", "project");
    ids.beta = service.upsertVault("beta", (dir / "beta").string(), std::nullopt).id;
    service.setVariable(ids.beta, "TOKEN", "beta-secret-1", "project");
    const AppState state = *service.snapshot();
    for (const auto& vault : state.vaults) {
        if (vault.id == ids.alpha) {
            // The first and second variables as the snapshot lists them; at() throws if the vault
            // holds fewer.
            ids.alphaFirst = vault.variables.at(0).id;
            ids.alphaSecond = vault.variables.at(1).id;
        } else if (vault.id == ids.beta) {
            ids.betaFirst = vault.variables.at(0).id;
        }
    }
    return ids;
}

// Needs a made model; an id the state does not hold gives nullptr.
const EnvVault* AppModelHarness::vault(const Uuid& id) const {
    for (const auto& v : model->state().vaults)
        if (v.id == id)
            return &v;
    return nullptr;
}

std::string AppModelHarness::storedText() const {
    // A store not yet written reads as empty text rather than failing.
    return std::filesystem::exists(statePath) ? readFile(statePath) : std::string();
}

} // namespace quorvel::testing
