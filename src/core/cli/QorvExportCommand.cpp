/*
 * Parses the words after `qorv export` into a QorvExportCommand, throwing
 * QuorvelError::invalidRequest with a usage or guidance text on any malformed input. The first
 * word must parse as a Uuid. The rest are scanned once: options consume their value word, and any
 * other word not starting with "--" becomes a key. The destination and the stdout permission are
 * checked only after the scan, so the order of the words does not matter.
 */
#include "core/cli/QorvExportCommand.hpp"

#include "core/model/Equality.hpp"
#include "core/model/QuorvelError.hpp"

namespace quorvel {

namespace {

constexpr const char* shortUsage = "Usage: qorv export <vault-id> --to-file <path> [KEY...]";
constexpr const char* longUsage =
    "Usage: qorv export <vault-id> --to-file <path> [--requester <name>] [KEY...]";
constexpr const char* stdoutDisabled =
    "Secret stdout export is disabled by default. Use qorv export <vault-id> --to-file <path> [KEY...].";

} // namespace

QorvExportCommand QorvExportCommand::parse(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        throw QuorvelError::invalidRequest(shortUsage);
    const auto vaultID = Uuid::parse(arguments[0]);
    if (!vaultID)
        throw QuorvelError::invalidRequest(shortUsage);
    // A lone vault id names no destination, so the message points to --to-file rather than the
    // short usage.
    if (arguments.size() == 1)
        throw QuorvelError::invalidRequest(stdoutDisabled);

    std::optional<QorvExportDestination> destination;
    bool allowSecretStdout = false;
    std::optional<std::string> requester;
    std::vector<std::string> keys;

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Any following word counts as the value, even one starting with "--": `--to-file
        // --stdout` sets the path "--stdout".
        const bool hasValue = i + 1 < arguments.size();
        if (word == "--to-file") {
            if (destination)
                throw QuorvelError::invalidRequest("Choose one export destination.");
            if (!hasValue)
                throw QuorvelError::invalidRequest(shortUsage);
            // The pre-increment consumes the path word so the loop does not read it as a key.
            destination = QorvExportDestination::file(arguments[++i]);
        } else if (word == "--stdout") {
            if (destination)
                throw QuorvelError::invalidRequest("Choose one export destination.");
            destination = QorvExportDestination::standardOutput();
        } else if (word == "--allow-secret-stdout") {
            allowSecretStdout = true;
        } else if (word == "--requester") {
            if (!hasValue)
                throw QuorvelError::invalidRequest(longUsage);
            // A repeated --requester keeps the last name given.
            requester = arguments[++i];
        } else if (word.starts_with("--")) {
            throw QuorvelError::invalidRequest("Unknown export option: " + word);
        } else {
            keys.push_back(word);
        }
    }

    if (!destination)
        throw QuorvelError::invalidRequest(stdoutDisabled);
    // The permission is checked in both directions: `--stdout` alone fails, and so does `--to-file
    // out.env --allow-secret-stdout`.
    const bool toStandardOutput = destination->kind() == QorvExportDestination::Kind::standardOutput;
    if (toStandardOutput && !allowSecretStdout)
        throw QuorvelError::invalidRequest("Secret stdout export requires --allow-secret-stdout.");
    if (!toStandardOutput && allowSecretStdout)
        throw QuorvelError::invalidRequest("--allow-secret-stdout is only valid with --stdout.");
    // Keys stay in typed order with duplicates kept; an empty list means every variable.
    return {*vaultID, std::move(*destination), std::move(keys), std::move(requester)};
}

bool operator==(const QorvExportCommand& a, const QorvExportCommand& b) {
    using equality::same;
    return a.vaultID == b.vaultID && a.destination == b.destination && same(a.keys, b.keys) &&
           same(a.requester, b.requester);
}

} // namespace quorvel
