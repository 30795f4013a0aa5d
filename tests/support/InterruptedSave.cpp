/*
 * Supports kill tests of saves cut short by SIGKILL. A KillSwitch counts the writes that the
 * wrapping store and file access pass, and raises SIGKILL at the chosen one. runInChild runs the
 * change in a forked child, so the kill ends only that child, and hands back how it ended and what
 * it reported. The remaining helpers seed projects, name the changes and rounds, and check a
 * restarted service. They compare its store's item, the tracked .env files and the project folders
 * against what a save, whole or never made, would leave.
 */
#include "support/InterruptedSave.hpp"

#include "core/auth/NoopAuthenticator.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Paths.hpp"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

// Writes count only once armed. With step 3, the third write after arm() is the last one made. A
// step of 0 or less never kills, because the count already reaches 1 on the first write.
void KillSwitch::passed() {
    if (armed_ && ++count_ == step_)
        ::raise(SIGKILL);
}

void KillingStore::saveState(const AppState& state) {
    // The inner write completes before the switch is passed, so the kill always lands just after a
    // write has happened, never in the middle of it.
    inner_->saveState(state);
    kill_.passed();
}

void KillingStore::saveMetadata(const AppState& state, const SaveNotes& notes) {
    inner_->saveMetadata(state, notes);
    kill_.passed();
}

void KillingFileAccess::writeAtomically(const files::Directory& folder, const std::string& name,
                                        std::string_view contents, files::ModePolicy policy) {
    // The base write also passes the switch through beforeRename, so each atomic write of a
    // tracked file uses two steps: one before its rename and this one after it.
    FileAccess::writeAtomically(folder, name, contents, policy);
    kill_.passed();
}

void KillingFileAccess::removeFile(const files::Directory& folder, const std::string& name) {
    FileAccess::removeFile(folder, name);
    kill_.passed();
}

ChildEnd runInChild(const std::function<void(std::string& report)>& work, std::string* reported) {
    // The pipe carries the child's report back to the parent; the child writes into channel[1] and
    // the parent reads channel[0].
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(channel[0]);
        std::string report;
        int status = 0;
        try {
            work(report);
        } catch (const std::exception& error) {
            // A thrown message is appended to anything the work already reported. An exception of
            // any other type ends the child as failed with no added text.
            report += error.what();
            status = 1;
        } catch (...) {
            status = 1;
        }
        // Writes can be partial, so the loop resumes from where the last write stopped. It gives
        // up on an error, which leaves the report cut short.
        for (std::size_t written = 0; written < report.size();) {
            const ssize_t n = ::write(channel[1], report.data() + written, report.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        // Nothing of the test's own runs here: no destructor removes its folders.
        ::_exit(status);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    // The parent closed its write end first; otherwise read would never see end of file once the
    // child exits, and this loop would block. Interrupted reads are retried.
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    // Interrupted waits are retried until the child's status is collected.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (reported)
        *reported = std::move(text);
    // Only SIGKILL counts as killed. A child ended by any other signal, or exiting nonzero, is
    // failed.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ChildEnd::killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::finished : ChildEnd::failed;
}

// Vaults that track no file are skipped. Both sides go into maps, so order does not matter and,
// for a key given twice, the later value wins. A line reads, for example, "/p/shop/.env holds A=1;
// its vault holds A=2".
std::string trackedFileDisagreements(const AppState& item) {
    std::string out;
    for (const auto& vault : item.vaults) {
        if (!vault.dotenvFileName)
            continue;
        const auto path =
            std::filesystem::path(paths::expandTilde(vault.projectPath)) / *vault.dotenvFileName;
        const auto text = files::readRegularFileIfExists(path);
        std::map<std::string, std::string> inFile;
        for (const auto& variable : DotenvCodec::parse(text.value_or(""), "project"))
            inFile[variable.key] = variable.value;
        std::map<std::string, std::string> inVault;
        for (const auto& variable : vault.variables)
            inVault[variable.key] = variable.value;
        if (inFile != inVault) {
            out += path.string() + " holds";
            for (const auto& [key, value] : inFile)
                out += " " + key + "=" + value;
            out += "; its vault holds";
            for (const auto& [key, value] : inVault)
                out += " " + key + "=" + value;
            out += "\n";
        }
    }
    return out;
}

namespace {

const std::string shopText = "# keep me\nA=1\nB=b\n";

// Each seeded variable gets a fresh id, the source "project" and the current date.
EnvVariable variable(std::string key, std::string value) {
    return {Uuid::random(), std::move(key), std::move(value), "project", currentDate()};
}

const EnvVault& vaultNamed(const AppState& state, const std::string& name) {
    for (const auto& vault : state.vaults)
        if (vault.name == name)
            return vault;
    // A missing vault throws, which inside a child ends it as failed.
    throw std::runtime_error("no vault " + name);
}

std::map<std::string, std::string> valuesOf(const EnvVault& vault) {
    std::map<std::string, std::string> values;
    for (const auto& v : vault.variables)
        values[v.key] = v.value;
    return values;
}

void writeFile(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    files::writeAtomically(path, text);
}

} // namespace

// Both files are written before the vaults exist. found/.env gets no vault, and deep's folders
// under new/ are left for the save to make.
void seedInterruptedSave(VaultService& service, const std::filesystem::path& dir) {
    writeFile(dir / "shop" / ".env", shopText);
    writeFile(dir / "found" / ".env", "X=1\n");
    const EnvVault shop = service.upsertVault("shop", (dir / "shop").string(), std::string(".env"));
    service.importVariables({variable("A", "1"), variable("B", "b")}, shop.id);
    service.upsertVault("deep", (dir / "new" / "deep").string(), std::string(".env"));
}

std::vector<InterruptedChange> interruptedChanges(const std::filesystem::path&) {
    return {
        {"set in an existing file",
         [](VaultService& s) { s.setVariable(vaultNamed(*s.snapshot(), "shop").id, "A", "2", "project"); }},
        {"delete",
         [](VaultService& s) {
             const EnvVault& shop = vaultNamed(*s.snapshot(), "shop");
             for (const auto& v : shop.variables)
                 if (v.key == "B")
                     s.deleteVariable(shop.id, v.id);
         }},
        {"set into a file and folders the save makes",
         [](VaultService& s) { s.setVariable(vaultNamed(*s.snapshot(), "deep").id, "N", "1", "project"); }},
    };
}

// Removes the three project folders and "data", leaving dir itself. The name reads, for example,
// "delete, killed after write 3, a line added by hand".
std::string startRound(const std::filesystem::path& dir, const InterruptedChange& change, int step,
                       bool handEdited) {
    for (const char* folder : {"shop", "found", "new", "data"})
        std::filesystem::remove_all(dir / folder);
    return std::string(change.name) + ", killed after write " + std::to_string(step) +
           (handEdited ? ", a line added by hand" : "");
}

// store() is called inside the child, so each round's child builds its own store over whatever the
// last round left. The unlock happens before arm(), so its writes are not counted and step 1 is
// the change's first write.
ChildEnd runKilledAt(int step, const std::function<std::shared_ptr<SecretStoring>()>& store,
                     const InterruptedChange& change, std::string* reported) {
    return runInChild(
        [&](std::string&) {
            KillSwitch kill(step);
            VaultService service(std::make_shared<KillingStore>(store(), kill),
                                 std::make_shared<NoopAuthenticator>(),
                                 std::make_shared<KillingFileAccess>(kill));
            service.unlock("Unlock", ApprovalCapability::readSecrets);
            kill.arm();
            change.run(service);
        },
        reported);
}

// Paths are checked relative to dir, so "shop/.env" matches whatever dir is. A project folder that
// is absent contributes nothing.
std::string strangersInProjects(const std::filesystem::path& dir, bool temporaries) {
    const std::set<std::filesystem::path> allowed = {"shop", "shop/.env", "found",        "found/.env",
                                                     "new",  "new/deep",  "new/deep/.env"};
    std::string out;
    for (const char* project : {"shop", "found", "new"}) {
        if (!std::filesystem::exists(dir / project))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / project)) {
            const auto name = entry.path().filename().string();
            // Both tests must hold before a file is passed over as a cut-short temporary; any
            // other file with that prefix is reported.
            if (temporaries && entry.is_regular_file() && name.starts_with(".env.quorvel-tmp-") &&
                files::isTemporaryFileName(name))
                continue;
            if (!allowed.contains(entry.path().lexically_relative(dir)))
                out += entry.path().string() + " is in a project folder\n";
        }
    }
    return out;
}

std::string wrongAfterRestart(VaultService& restarted, SecretStoring& store, const std::filesystem::path& dir,
                              bool handEdited) {
    const AppState item = store.loadState();
    std::string wrong = trackedFileDisagreements(item) + strangersInProjects(dir);
    if (item.vaults != restarted.snapshot()->vaults)
        wrong += "the service shows other vaults than the item holds\n";
    if (!store.loadSaveNotes().empty())
        wrong += "a note was left\n";
    if (const auto kept = store.keptTextFolder(); kept && std::filesystem::exists(*kept))
        for (const auto& entry : std::filesystem::directory_iterator(*kept))
            wrong += entry.path().string() + " was left behind\n";
    // The item has moved past the seed when shop's values are no longer A=1 and B=b, deep has any
    // variable, or there are not exactly two vaults.
    const bool reached =
        valuesOf(vaultNamed(item, "shop")) != std::map<std::string, std::string>{{"A", "1"}, {"B", "b"}} ||
        !vaultNamed(item, "deep").variables.empty() || item.vaults.size() != 2;
    const auto text = [](const std::filesystem::path& path) {
        return files::readRegularFileIfExists(path).value_or("(missing)");
    };
    std::string shop = text(dir / "shop" / ".env");
    if (handEdited) {
        // The hand-added line is removed from the text once found, so the comparisons below see
        // the file as a save would have left it.
        const auto line = shop.find(handAddedLine);
        if (line == std::string::npos)
            wrong += "the line added by hand is gone\n";
        else
            shop.erase(line, handAddedLine.size());
    }
    if (!reached) {
        // By hand edited, the file is the user's: only its keys follow the item.
        if ((!handEdited && shop != shopText) || text(dir / "found" / ".env") != "X=1\n")
            wrong += "a file the save never reached the item with is not as it was: shop/.env holds \"" +
                     shop + "\", found/.env \"" + text(dir / "found" / ".env") + "\"\n";
        if (std::filesystem::exists(dir / "new"))
            wrong += "the folders the save made are still there\n";
    }
    // Whatever happened, shop/.env must still begin with its comment; a missing file reads
    // "(missing)" and fails this check too.
    if (shop.rfind("# keep me\n", 0) != 0)
        wrong += "a line no save touched was lost\n";
    return wrong;
}

void addLineByHand(const std::filesystem::path& dir) {
    // Not an atomic write, which would clear what earlier writes left in the folder.
    std::ofstream(dir / "shop" / ".env", std::ios::app | std::ios::binary) << handAddedLine;
}

} // namespace quorvel::testing
