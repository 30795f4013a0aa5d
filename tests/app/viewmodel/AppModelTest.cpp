/*
 * Exercises the application view model through its asynchronous load, unlock and reload calls,
 * using a fixture that seeds a state file with two vaults, builds the model from replaceable
 * dependencies and scripts the device-authentication prompt. Each test starts a call, awaits the
 * returned QFuture, then checks the published properties and the order of change signals recorded
 * by SignalLog. A check that recurs is that no seeded secret value appears in the status or error
 * text, and that a failure leaves the stored file and the shown state as they were. Some tests
 * hold the scripted prompt open to see what the model does while an unlock or a save waits on a
 * pool thread.
 */
#include "app/AppTestSupport.hpp"
#include "core/auth/DeviceAuthError.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/support/FileSystem.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QThread>
#include <atomic>
#include <fstream>
#include <future>
#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// The exact sentence the unlock must hand to the authenticator; the prompt cases compare against
// it, so any change to the model's wording must be made here too.
const std::string unlockReason = "Unlock Quorvel to access your Keychain-backed environment variables.";
// The values the seed stores; expectNoValueIn searches only for these, so a value added to the
// seed is covered only once it is listed here as well.
const std::vector<std::string> seededValues = {"alpha-secret-1", "alpha-secret-2", "beta-secret-1"};

// No published text may carry a stored value.
void expectNoValueIn(const AppModel& model) {
    // Every seeded value is checked against the status and, when one is set, the error message;
    // the streamed text is printed on failure to show where the value surfaced.
    for (const auto& value : seededValues) {
        EXPECT_EQ(model.status().find(value), std::string::npos) << model.status();
        if (model.errorMessage()) {
            EXPECT_EQ(model.errorMessage()->find(value), std::string::npos) << *model.errorMessage();
        }
    }
}

using Load = AppModelFixture;

TEST_F(Load, PublishesTheRedactedStateSelectsTheFirstVaultAndVariableAndIsReady) {
    seed();
    make();
    SignalLog log(*model);
    // The checks below filter the log with only(), so each listed signal must fire exactly once
    // and in this order, while any other signal may be interleaved.
    await(model->load());
    ASSERT_TRUE(model->service());
    ASSERT_EQ(model->state().vaults.size(), 2u);
    const EnvVault& first = model->state().vaults.front();
    EXPECT_EQ(model->selectedVaultID(), first.id);
    EXPECT_EQ(model->selectedVariableID(), first.variables.front().id);
    for (const auto& vault : model->state().vaults)
        for (const auto& variable : vault.variables)
            EXPECT_EQ(variable.value, "") << "the launch never reads the protected item";
    EXPECT_EQ(model->status(), "Ready");
    EXPECT_FALSE(model->isWorking());
    EXPECT_FALSE(model->hasUnlockedSecretState());
    EXPECT_TRUE(prompt->prompts().empty());
    EXPECT_EQ(
        log.only({"service", "state", "selectedVaultID", "selectedVariableID", "status"}),
        (std::vector<std::string>{"service", "state", "selectedVaultID", "selectedVariableID", "status"}));
}

// The metadata file may be large: it is read on the service pool while the window goes on.
TEST_F(Load, BuildsTheServiceOnThePoolAndReturnsAtOnce) {
    seed();
    auto deps = dependencies();
    auto build = deps.makeService;
    // The promise blocks the wrapped factory until the test releases it, so load() can be observed
    // while the service is still being built.
    auto release = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    auto onGuiThread = std::make_shared<std::atomic<bool>>(true);
    auto* gui = QThread::currentThread();
    deps.makeService = [build, released, onGuiThread, gui] {
        *onGuiThread = QThread::currentThread() == gui;
        released.wait();
        return build();
    };
    make(std::move(deps));
    auto loading = model->load();
    // While the factory is blocked, no service is published and the status is still the initial
    // "Locked".
    EXPECT_FALSE(model->service()) << "load() returned while the service was being built";
    EXPECT_EQ(model->status(), "Locked");
    // Unblocks the factory; the loading future is awaited only after this, or the test would wait
    // forever.
    release->set_value();
    await(loading);
    EXPECT_FALSE(*onGuiThread);
    ASSERT_TRUE(model->service());
    EXPECT_EQ(model->state().vaults.size(), 2u);
    EXPECT_EQ(model->status(), "Ready");
}

TEST_F(Load, KeepsIdsAlreadySetAndTestsThemIndependently) {
    const auto ids = seed();
    make();
    const Uuid stale = Uuid::random();
    // An id that matches no vault is set before load and kept verbatim afterwards; only
    // selectedVault() resolves it, falling back to the first vault.
    model->setSelectedVaultID(stale);
    await(model->load());
    EXPECT_EQ(model->selectedVaultID(), stale);
    // The stale id falls back to the first vault, whose first variable is then selected.
    ASSERT_TRUE(model->selectedVault());
    EXPECT_EQ(model->selectedVault()->id, model->state().vaults.front().id);
    EXPECT_EQ(model->selectedVariableID(), model->state().vaults.front().variables.front().id);
    (void)ids;
}

TEST_F(Load, KeepsTheLiveServiceWhenCalledAgain) {
    seed();
    loaded();
    const auto service = model->service();
    SignalLog log(*model);
    // A second load on a model that already has a service emits no signal and keeps the same
    // service pointer.
    await(model->load());
    EXPECT_EQ(model->service(), service);
    EXPECT_TRUE(log.names.empty());
}

TEST_F(Load, AFailureShowsItsSentenceAndLeavesEverythingElse) {
    // Each case arranges a fresh harness; an empty expected string means only that an error
    // message exists is checked, not its text.
    struct Case {
        const char* name;
        std::function<void(AppModelHarness&)> arrange;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"damaged state file",
         [](AppModelHarness& f) {
             files::createPrivateDirectories(f.statePath.parent_path());
             std::ofstream(f.statePath)
                 << R"({"vaults": [{"name": "x", "variables": [{"value": "alpha-secret-1")";
         },
         ""},
        {"keyring that cannot be reached",
         [](AppModelHarness& f) {
             auto deps = f.dependencies();
             // Replaces only the service factory with one that throws, so the error message must
             // equal the thrown error's what() text.
             deps.makeService = []() -> std::shared_ptr<VaultService> {
                 throw QuorvelError::keychain("The system keyring is not available.");
             };
             f.make(std::move(deps));
         },
         QuorvelError::keychain("The system keyring is not available.").what()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppModelHarness f;
        c.arrange(f);
        const std::string before = f.storedText();
        // The keyring case already built its model with its own dependencies; the other case needs
        // the default ones.
        if (!f.model)
            f.make();
        await(f.model->load());
        EXPECT_FALSE(f.model->service());
        ASSERT_TRUE(f.model->errorMessage());
        if (!c.expected.empty()) {
            EXPECT_EQ(*f.model->errorMessage(), c.expected);
        }
        EXPECT_EQ(f.model->status(), "Locked");
        EXPECT_FALSE(f.model->selectedVaultID());
        expectNoValueIn(*f.model);
        EXPECT_EQ(f.storedText(), before) << "nothing is saved over the stored state";
    }
}

using Unlock = AppModelFixture;

TEST_F(Unlock, WithoutAServiceAnswersNoAndChangesNothing) {
    make();
    SignalLog log(*model);
    // No load has run, so there is no service: unlock resolves to false without a prompt and
    // without emitting any signal.
    EXPECT_FALSE(await(model->unlock()));
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(model->status(), "Locked");
}

TEST_F(Unlock, ApprovedRefusedAndCancelledPrompts) {
    struct Case {
        const char* name;
        std::function<void(ScriptedAuthenticator&)> script;
        bool unlocked;
        std::optional<std::string> error;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"approved", [](ScriptedAuthenticator& p) { p.approve(); }, true, std::nullopt,
         "Unlocked with device authentication"},
        {"refused",
         [](ScriptedAuthenticator& p) {
             // A refusal carries a DeviceAuthError whose message is expected to become the error
             // message word for word.
             p.refuseWith(std::make_exception_ptr(
                 DeviceAuthError(DeviceAuthError::Code::failed, "The password was not accepted.")));
         },
         false, "The password was not accepted.", "Locked"},
        {"cancelled", [](ScriptedAuthenticator& p) { p.cancel(); }, false, "Authentication was cancelled.",
         "Locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppModelHarness f;
        f.seed();
        f.loaded();
        c.script(*f.prompt);
        SignalLog log(*f.model);
        EXPECT_EQ(await(f.model->unlock()), c.unlocked);
        EXPECT_EQ(f.prompt->prompts().back().reason, unlockReason);
        EXPECT_EQ(f.model->hasUnlockedSecretState(), c.unlocked);
        EXPECT_EQ(f.model->errorMessage(), c.error);
        EXPECT_EQ(f.model->status(), c.status);
        EXPECT_FALSE(f.model->isWorking());
        // Only signal names are counted, so this passes only if unlock never toggles the busy
        // flag.
        EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "isWorking"), 0)
            << "unlock is not busy work";
        const EnvVariable* key = variableNamed(f.vault(f.model->state().vaults.front().id), "API_KEY");
        ASSERT_TRUE(key);
        // The seeded value is visible in the vault only after an approved unlock and is empty
        // after a refusal or a cancellation.
        EXPECT_EQ(key->value, c.unlocked ? "alpha-secret-1" : "");
        // Success publishes the decrypted state, then the unlocked flag, then the status; failure
        // publishes only the error and then the status.
        const std::vector<std::string> order =
            c.unlocked ? std::vector<std::string>{"state", "hasUnlockedSecretState", "status"}
                       : std::vector<std::string>{"errorMessage", "status"};
        EXPECT_EQ(log.only({"state", "hasUnlockedSecretState", "errorMessage", "status"}), order);
        expectNoValueIn(*f.model);
    }
}

using Reload = AppModelFixture;

// A quit while the unlock's prompt is open: the answer that comes after the model is gone is dropped, and
// its future is cancelled.
TEST_F(Unlock, AModelDestroyedDuringAHeldPromptDropsTheAnswer) {
    seed();
    loaded();
    // Holding keeps the prompt pending, and waitForPrompts ensures the prompt has reached the
    // authenticator before the model is destroyed.
    prompt->holdPrompts();
    QFuture<bool> answer = model->unlock();
    prompt->waitForPrompts(1);
    model.reset();
    prompt->approve();
    prompt->release();
    // spinUntil keeps the event loop running until the future finishes, since the cancellation is
    // delivered asynchronously.
    ASSERT_TRUE(spinUntil([&] { return answer.isFinished(); }));
    EXPECT_TRUE(answer.isCanceled());
    EXPECT_EQ(answer.resultCount(), 0);
}

TEST_F(Reload, GuardsEndSilently) {
    seed();
    make();
    SignalLog withoutService(*model);
    // First guard: with no service, the reload emits nothing.
    await(model->reload("Reloaded from Keychain"));
    EXPECT_TRUE(withoutService.names.empty());

    loaded();
    SignalLog locked(*model);
    // Second guard: a loaded but locked model emits nothing and raises no prompt.
    await(model->reload("Reloaded from Keychain"));
    EXPECT_TRUE(locked.names.empty());
    EXPECT_TRUE(prompt->prompts().empty());

    EXPECT_TRUE(await(model->unlock()));
    // Third guard: the held prompt keeps the set busy, so the reload arrives while isWorking is
    // true.
    prompt->holdPrompts("Store HELD in the system keyring.");
    auto held = model->setVariable("HELD", "v", "project");
    ASSERT_TRUE(model->isWorking());
    // The set asks on a pool thread; count only once its prompt is waiting.
    prompt->waitForPrompts(1);
    const auto promptsBefore = prompt->prompts().size();
    const std::string statusBefore = model->status();
    await(model->reload("Reloaded from Keychain"));
    EXPECT_EQ(prompt->prompts().size(), promptsBefore) << "the reload asked nothing";
    EXPECT_EQ(model->status(), statusBefore);
    // Releases the held set and awaits it so it finishes before the harness is destroyed.
    prompt->release();
    await(held);
}

TEST_F(Reload, RestoresTheSelectionRefreshesApprovalsAndShowsTheReason) {
    const auto ids = seed();
    unlocked();
    model->setSelectedVaultID(ids.beta);
    model->setSelectedVariableID(ids.betaFirst);
    // Writes one read grant approved just before now, so the approval refresh triggered by the
    // reload finds exactly one.
    FileAuthorizationGrantStore(grantsPath).approve(ApprovalCapability::readSecrets, 600, now - 1s);
    await(model->reload("Reloaded from Keychain"));
    EXPECT_EQ(model->status(), "Reloaded from Keychain");
    EXPECT_EQ(model->selectedVaultID(), ids.beta);
    EXPECT_EQ(model->selectedVariableID(), ids.betaFirst);
    // Approvals arrive after the reload's future completes, hence the polling loop instead of a
    // direct check.
    EXPECT_TRUE(spinUntil([&] { return model->activeApprovals().size() == 1; }));

    // Ids that no longer exist fall back to the first vault and its first variable.
    model->setSelectedVaultID(Uuid::random());
    model->setSelectedVariableID(Uuid::random());
    await(model->reload("Reloaded after app activation"));
    EXPECT_EQ(model->selectedVaultID(), model->state().vaults.front().id);
    EXPECT_EQ(model->selectedVariableID(), model->state().vaults.front().variables.front().id);
    EXPECT_EQ(model->status(), "Reloaded after app activation");

    // A vault id that exists with a variable of another vault: that vault's first variable.
    model->setSelectedVaultID(ids.beta);
    // The variable belongs to alpha, so it is replaced by beta's first variable while the valid
    // vault id is kept.
    model->setSelectedVariableID(ids.alphaFirst);
    await(model->reload("Reloaded from Keychain"));
    EXPECT_EQ(model->selectedVariableID(), ids.betaFirst);
}

TEST_F(Reload, ADamagedItemClearsTheBusyFlagBeforeTheAlertAndKeepsTheRest) {
    const auto ids = seed();
    unlocked();
    // The stored item is damaged behind the program's back; a value sits next to the damage.
    const std::string damaged = R"({"vaults": [{"value": "alpha-secret-1", "name": )";
    // The file is overwritten while the model is unlocked; the damaged text contains a seeded
    // value to check that the error does not repeat it.
    std::ofstream(statePath, std::ios::trunc) << damaged;
    const std::string status = model->status();
    const AppState shown = model->state();
    SignalLog log(*model);
    await(model->reload("Reloaded from Keychain"));
    // The busy flag is set and cleared before the error is published, and neither status nor state
    // is emitted.
    EXPECT_EQ(log.only({"isWorking", "errorMessage", "status", "state"}),
              (std::vector<std::string>{"isWorking", "isWorking", "errorMessage"}));
    ASSERT_TRUE(model->errorMessage());
    expectNoValueIn(*model);
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(model->state(), shown);
    EXPECT_TRUE(model->hasUnlockedSecretState());
    EXPECT_EQ(storedText(), damaged) << "a failed reload writes nothing";

    // The window stays usable.
    model->dismissError();
    model->setSelectedVaultID(ids.alpha);
    await(model->setVariable("AFTER", "1", "project"));
    EXPECT_EQ(model->status(), "Saved AFTER");
}

// The grants are read once the first unlock has passed, never before: reading them may bring up a dialog of
// the keyring's own (an unlock, an access confirmation) over the start's password prompt. They are the
// valid grants, and an error gives none.
TEST_F(Load, ApprovalsAreReadOnlyAfterTheFirstUnlockAndAnErrorGivesNone) {
    {
        // Scoped so that this grant store is destroyed before the model is built and reads the
        // same file.
        FileAuthorizationGrantStore grants(grantsPath);
        grants.approve(ApprovalCapability::readSecrets, 600, now - 1s);
        // One-second lifetime approved ten seconds ago, so only the read grant counts as valid.
        grants.approve(ApprovalCapability::writeSecrets, 1, now - 10s); // expired
    }
    auto deps = dependencies();
    auto reads = std::make_shared<std::atomic<int>>(0);
    // Wraps the real reader to count calls while still returning its result.
    deps.readValidGrants = [reads, read = deps.readValidGrants](Date at) {
        ++*reads;
        return read(at);
    };
    make(std::move(deps));
    loaded();
    prompt->holdPrompts();
    QFuture<bool> answer = model->unlock();
    prompt->waitForPrompts(1);
    // Asked for while the unlock prompt is held; runUntilQuiet drains pending events so a read, if
    // one was queued, would have run.
    model->refreshApprovals();
    EXPECT_TRUE(runUntilQuiet());
    EXPECT_EQ(*reads, 0) << "nothing read before the password is answered";
    EXPECT_TRUE(model->activeApprovals().empty());
    prompt->approve();
    prompt->release();
    EXPECT_TRUE(await(answer));
    // Answering the prompt triggers exactly one read, which yields only the unexpired grant.
    ASSERT_TRUE(spinUntil([&] { return model->activeApprovals().size() == 1; }));
    EXPECT_EQ(model->activeApprovals().front().capability(), ApprovalCapability::readSecrets);
    EXPECT_EQ(*reads, 1);

    // A damaged grants file makes the next refresh clear the list without setting an error
    // message.
    std::ofstream(grantsPath, std::ios::trunc) << "[ damaged";
    model->refreshApprovals();
    EXPECT_TRUE(spinUntil([&] { return model->activeApprovals().empty(); }));
    EXPECT_FALSE(model->errorMessage()) << "the grants read fails silently";
}

TEST_F(Load, EachFocusRequestIsNewAndTheImporterFlagSignalsOnChangeOnly) {
    make();
    SignalLog log(*model);
    model->requestSearchFocus(SearchFocusField::vaultSearch);
    const auto first = model->searchFocusRequest();
    // Two requests for the same field still carry different ids, so each one can be told apart
    // from the last.
    model->requestSearchFocus(SearchFocusField::vaultSearch);
    ASSERT_TRUE(first && model->searchFocusRequest());
    EXPECT_NE(first->id, model->searchFocusRequest()->id);
    EXPECT_EQ(model->searchFocusRequest()->field, SearchFocusField::vaultSearch);
    model->setPresentImporter(true);
    // Setting the importer flag to its current value again emits nothing, so the log holds a
    // single presentImporter entry.
    model->setPresentImporter(true);
    EXPECT_EQ(log.names,
              (std::vector<std::string>{"searchFocusRequest", "searchFocusRequest", "presentImporter"}));
}

} // namespace
} // namespace quorvel::testing
