/*
 * Reads .env files with this program's own parser or with python-dotenv and npm dotenv, giving
 * each file's keys and values as a map. The external readers are scripts started with posix_spawn.
 * Their standard output comes through a pipe and must be a JSON array with one object per file.
 * npm dotenv is installed the first time it is needed; call_once keeps that outcome for the rest
 * of the process. Lists of tricky values and a formatter of mismatches serve the round-trip tests.
 */
#include "support/DotenvReaders.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child runs with this process's environment.
extern char** environ;

namespace quorvel::testing {

namespace {

struct Finished {
    // Any other non-normal end also leaves -1.
    int status = -1; // the exit status, -1 when a signal ended it
    std::string output;
};

// Runs the program with these arguments and its standard output in a pipe; its errors go to ours.
Finished run(const std::vector<std::string>& argv) {
    int pipe[2];
    // Both ends are close-on-exec. The child still gets the write end as standard output, because
    // dup2 clears that flag on the new descriptor.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    // Standard input is /dev/null so a reader can never block waiting for input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path; argv must not be empty.
    const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    Finished finished;
    char buffer[4096];
    // Reads until end of file and retries EINTR. Any other read error stops reading and keeps the
    // output read so far.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        finished.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    // Retries waitpid on EINTR so the child is always reaped before the status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

// Build-time settings; the package sits under the prefix in node_modules/dotenv.
const std::filesystem::path npmPrefix = QUORVEL_NPM_DOTENV_PREFIX;
const std::filesystem::path npmPackage = npmPrefix / "node_modules" / "dotenv";

// The installation is tried once per process; its outcome stays.
std::optional<std::string> installNpmDotenv() {
    // An empty tool path stands for a tool that was not found, reported as not installed.
    if (std::string(QUORVEL_NPM).empty() || std::string(QUORVEL_NODE).empty())
        return "npm or node is not installed";
    const auto finished =
        run({QUORVEL_TEST_SUPPORT_DIR "/install-npm-dotenv.sh", npmPrefix.string(), QUORVEL_NPM});
    if (finished.status != 0)
        return "npm could not install dotenv@16 into " + npmPrefix.string() +
               " from its copy in tests/support/npm (its install.log says why; remove the folder to try "
               "again)";
    return std::nullopt;
}

} // namespace

std::string nameOf(DotenvReaderProgram reader) {
    // Anything other than ours and python is named as npm.
    return reader == DotenvReaderProgram::ours     ? "Quorvel's reader"
           : reader == DotenvReaderProgram::python ? "python-dotenv"
                                                   : "npm dotenv";
}

std::string testNameOf(DotenvReaderProgram reader) {
    return reader == DotenvReaderProgram::ours     ? "Ours"
           : reader == DotenvReaderProgram::python ? "PythonDotenv"
                                                   : "NpmDotenv";
}

std::optional<std::string> unavailable(DotenvReaderProgram reader) {
    // The built-in reader is always available; python only needs its interpreter path.
    if (reader == DotenvReaderProgram::ours)
        return std::nullopt;
    if (reader == DotenvReaderProgram::python) {
        if (std::string(QUORVEL_PYTHON3).empty())
            return "python3 is not installed";
        return std::nullopt;
    }
    static std::once_flag once;
    static std::optional<std::string> reason;
    // Thread-safe and done once: a failed install is cached too, so later tests see the same
    // reason without trying again.
    std::call_once(once, [] { reason = installNpmDotenv(); });
    return reason;
}

bool isEveryDotenvReaderRequired() {
    const char* required = std::getenv("QUORVEL_TEST_EVERY_DOTENV_READER");
    // Only the exact value "1" makes a missing reader fail rather than skip.
    return required != nullptr && std::string_view(required) == "1";
}

std::vector<std::map<std::string, std::string>> readEach(DotenvReaderProgram reader,
                                                         const std::vector<std::filesystem::path>& files) {
    // In process: each file is parsed with DotenvCodec::parse, and a key seen twice keeps its last
    // value through operator[].
    if (reader == DotenvReaderProgram::ours) {
        std::vector<std::map<std::string, std::string>> read;
        for (const auto& file : files) {
            auto& values = read.emplace_back();
            for (const auto& variable : DotenvCodec::parse(readFile(file), "project"))
                values[variable.key] = variable.value;
        }
        return read;
    }
    std::vector<std::string> argv =
        reader == DotenvReaderProgram::python
            ? std::vector<std::string>{QUORVEL_PYTHON3, QUORVEL_TEST_SUPPORT_DIR "/read-dotenv.py"}
            : std::vector<std::string>{QUORVEL_NODE, QUORVEL_TEST_SUPPORT_DIR "/read-dotenv.js",
                                       npmPackage.string()};
    // All files go to one run of the reader, in order, after the script arguments.
    for (const auto& file : files)
        argv.push_back(file.string());
    const auto finished = run(argv);
    if (finished.status != 0)
        throw std::runtime_error(nameOf(reader) + " failed with status " + std::to_string(finished.status));
    // Output that is not an array of objects of strings makes nlohmann::json throw.
    return nlohmann::json::parse(finished.output).get<std::vector<std::map<std::string, std::string>>>();
}

std::map<std::string, std::string> readWith(DotenvReaderProgram reader, const std::filesystem::path& file) {
    // at(0) throws std::out_of_range if the reader returned an empty array.
    return readEach(reader, {file}).at(0);
}

const std::vector<std::string>& valuesEveryReaderKeeps() {
    // Built once, on the first call. The split literal keeps the hex escape apart from the letters
    // that follow it.
    static const std::vector<std::string> values = {
        "",
        "plain",
        "a b",
        " leading",
        "trailing ",
        "  both  ",
        "tab\tinside",
        "a#b",
        "#start",
        "a #b",
        "it's",
        "it's # not a comment",
        "say \"hi\"",
        "a\"b",
        "{\"a\":1}",
        "it's C:\\new",
        "it's a\\tb",
        "\\\\server\\share name",
        "two\\\\ backslashes",
        "`cmd`",
        "`a b`",
        "a`b",
        "$HOME",
        "${USER}x",
        "${USER} x",
        " ${HOME}",
        "a ${B} # c",
        "it's ${X}",
        "${X} \\n",
        "$ {x} y",
        "x $",
        "a ${ b",
        "'${Q}'",
        "\"${Q}\"",
        "a\t#\tb",
        "# not a comment",
        "x #",
        "a  b",
        "$(id) `id`",
        "a{TITLE}b{USERNAME}c",
        "x=y",
        "=",
        "==",
        "C:\\new dir",
        "C:\\Program Files\\",
        "a b \\",
        "\\",
        "\\\\\\",
        "a\\\"b",
        "a\\'b",
        "\\n",
        "a\\nb c",
        "say \"hi\" \\n",
        "it's \\x",
        "'quoted'",
        "\"dq\"",
        "'",
        "\"",
        "#",
        "'#'",
        "it's \"both\"",
        "`it's` \"x\"",
        "\xC2\xA0nbsp",
        "nbsp\xC2\xA0",
        "caf\xC3\xA9 \xE5\x90\x8D\xE5\x89\x8D",
        "\xF0\x9F\x8E\x89 party",
        "\xEF\xBB\xBF"
        "bom",
        "unit\x1F",
        "\x1Cstart",
    };
    return values;
}

std::vector<EnvVariable> variablesEveryReaderKeeps() {
    std::vector<EnvVariable> variables;
    for (const auto& value : valuesEveryReaderKeeps())
        variables.push_back(
            {Uuid::random(), "K" + std::to_string(variables.size()), value, "project", currentDate()});
    return variables;
}

std::string differences(const std::vector<EnvVariable>& expected,
                        const std::map<std::string, std::string>& read) {
    std::string out;
    // Only expected keys are checked: keys the reader returned beyond them are ignored. A line
    // reads like "K3 reads [x], not [ leading]".
    for (const auto& variable : expected) {
        const auto it = read.find(variable.key);
        if (it == read.end())
            out += variable.key + " is missing, not [" + variable.value + "]\n";
        else if (it->second != variable.value)
            out += variable.key + " reads [" + it->second + "], not [" + variable.value + "]\n";
    }
    return out;
}

const std::vector<std::string>& valuesNoFormKeeps() {
    static const std::vector<std::string> values = {
        " it's \"x\"",
        "it's \"x\" # y",
        "'both' \"kinds\"",
        "\"it's\"",
        "`it's \"x\"",
        "# it's \\\\",
        " \\\\ ",
        "#\\",
        " \\",
        "it's \\n #",
        "it's\\\\ \" ",
        "`it's` \"x\"`",
        "`it's\\` \"x\"",
    };
    return values;
}

} // namespace quorvel::testing
