#include "support/InterruptedSave.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Paths.hpp"

#include <cerrno>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

void KillSwitch::passed() {
    if (armed_ && ++count_ == step_)
        ::raise(SIGKILL);
}

void KillingStore::saveState(const AppState& state) {
    inner_->saveState(state);
    kill_.passed();
}

void KillingStore::saveMetadata(const AppState& state, const SaveNotes& notes) {
    inner_->saveMetadata(state, notes);
    kill_.passed();
}

void KillingFileAccess::writeAtomically(const files::Directory& folder, const std::string& name,
                                        std::string_view contents, files::ModePolicy policy) {
    FileAccess::writeAtomically(folder, name, contents, policy);
    kill_.passed();
}

void KillingFileAccess::removeFile(const files::Directory& folder, const std::string& name) {
    FileAccess::removeFile(folder, name);
    kill_.passed();
}

ChildEnd runInChild(const std::function<void(std::string& report)>& work, std::string* reported) {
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
            report += error.what();
            status = 1;
        } catch (...) {
            status = 1;
        }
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
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (reported)
        *reported = std::move(text);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ChildEnd::killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::finished : ChildEnd::failed;
}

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

} // namespace quorvel::testing
