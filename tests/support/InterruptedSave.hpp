#pragma once

#include "core/model/AppState.hpp"
#include "core/service/FileAccess.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/SecretStoring.hpp"

#include <functional>
#include <memory>
#include <string>

namespace quorvel::testing {

// Ends the process with SIGKILL right after the chosen write of a save: the note, each tracked file, the
// item, the metadata, counted from when it is armed. Deterministic, unlike a kill sent from outside at some
// moment.
class KillSwitch {
public:
    explicit KillSwitch(int step) : step_(step) {}
    void arm() { armed_ = true; }
    // One write done.
    void passed();

private:
    int step_;
    int count_ = 0;
    bool armed_ = false;
};

// A store whose writes pass the kill switch.
class KillingStore final : public SecretStoring {
public:
    KillingStore(std::shared_ptr<SecretStoring> inner, KillSwitch& kill)
        : inner_(std::move(inner)), kill_(kill) {}

    AppState loadState() override { return inner_->loadState(); }
    void saveState(const AppState& state) override;
    AppState loadMetadata() override { return inner_->loadMetadata(); }
    void saveMetadata(const AppState& state) override { saveMetadata(state, {}); }
    SaveNotes loadSaveNotes() override { return inner_->loadSaveNotes(); }
    void saveMetadata(const AppState& state, const SaveNotes& notes) override;
    std::optional<std::filesystem::path> lockPath() const override { return inner_->lockPath(); }
    std::string saveNotesPlace() const override { return inner_->saveNotesPlace(); }
    std::optional<std::filesystem::path> keptTextFolder() const override { return inner_->keptTextFolder(); }

private:
    std::shared_ptr<SecretStoring> inner_;
    KillSwitch& kill_;
};

// The real file system, whose writes pass the kill switch twice: once the temporary file holds the text, and
// once it has been renamed.
class KillingFileAccess final : public FileAccess {
public:
    explicit KillingFileAccess(KillSwitch& kill) : kill_(kill) {}
    void writeAtomically(const files::Directory& folder, const std::string& name, std::string_view contents,
                         files::ModePolicy policy) override;
    void removeFile(const files::Directory& folder, const std::string& name) override;

protected:
    void beforeRename() override { kill_.passed(); }

private:
    KillSwitch& kill_;
};

enum class ChildEnd { finished, killed, failed };

// Runs `work` in a forked child that ends with it (never returning into the test): `finished` when it
// returned, `failed` when it threw or ended otherwise, `killed` when SIGKILL ended it. What it writes to
// `report` comes back in `reported`.
ChildEnd runInChild(const std::function<void(std::string& report)>& work, std::string* reported = nullptr);

// Where the tracked files and the vaults that track them disagree: each vault's variables against the
// assignments of its file (a missing file counts as no assignments). Empty when they all agree.
std::string trackedFileDisagreements(const AppState& item);

// What the kill tests start from: the vault "shop" tracking shop/.env (a comment, A=1, B=b), the vault
// "deep" tracking new/deep/.env, whose folders do not exist yet, and found/.env (X=1), which no vault
// tracks.
void seedInterruptedSave(VaultService& service, const std::filesystem::path& dir);

// The changes the kill tests cut short: one of each kind of save that writes tracked files.
struct InterruptedChange {
    const char* name;
    std::function<void(VaultService&)> run;
};
std::vector<InterruptedChange> interruptedChanges(const std::filesystem::path& dir);

// Clears what an earlier round left (the project folders and the store's folder); the round's name.
std::string startRound(const std::filesystem::path& dir, const InterruptedChange& change, int step,
                       bool handEdited);

// Makes `change` in a child, with a service over `store()` (made in the child) that is killed right after
// write `step` of the change's save. `finished` when the save ended before that write.
ChildEnd runKilledAt(int step, const std::function<std::shared_ptr<SecretStoring>()>& store,
                     const InterruptedChange& change, std::string* reported);

// A line the user adds by hand to shop/.env after the kill, before the next start.
inline constexpr std::string_view handAddedLine = "# added by hand\n";

// What the project folders hold that the save may not leave in them: anything but the tracked files and the
// folders the save makes for them (and, with `temporaries`, what an atomic write of a tracked file left when
// it was cut short before its rename). Empty when nothing is.
std::string strangersInProjects(const std::filesystem::path& dir, bool temporaries = false);
// Adds handAddedLine to the end of shop/.env, in place, as an editor may.
void addLineByHand(const std::filesystem::path& dir);

// What is wrong after a service over the store has started again (and unlocked) after a save was cut short:
// a tracked file that disagrees with the item, a note or a kept old text left, anything left in a project
// folder, and, where the item shows the save never reached it, a file not as it was (with `handEdited`, as
// it was but for the hand-added line, which must be there) or a folder the save made still there. Empty when
// nothing is.
std::string wrongAfterRestart(VaultService& restarted, SecretStoring& store, const std::filesystem::path& dir,
                              bool handEdited);

} // namespace quorvel::testing
