/*
 * Parses the words after `qorv set` into a QorvSetCommand: a Uuid vault id, the key word as typed,
 * exactly one input mode, and a scope defaulting to "project". Any extra word that is not an
 * option is refused without being echoed, so a secret typed on the command line ends up neither in
 * the error text nor in the result.
 */
#include "core/cli/QorvSetCommand.hpp"

#include "core/model/Equality.hpp"
#include "core/model/QuorvelError.hpp"

#include <optional>

namespace quorvel {

namespace {

constexpr const char* usage =
    "Usage: qorv set <vault-id> <KEY> (--stdin|--prompt|--editor) [--scope <scope>]";
constexpr const char* inputRequired = "Secret input is required. Use --stdin, --prompt, or --editor.";

std::optional<QorvSetInput> inputOption(const std::string& word) {
    if (word == "--stdin")
        return QorvSetInput::standardInput;
    if (word == "--prompt")
        return QorvSetInput::prompt;
    if (word == "--editor")
        return QorvSetInput::editor;
    return std::nullopt;
}

} // namespace

QorvSetCommand QorvSetCommand::parse(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2)
        throw QuorvelError::invalidRequest(usage);
    const auto vaultID = Uuid::parse(arguments[0]);
    if (!vaultID)
        throw QuorvelError::invalidRequest(usage);
    const std::string& key = arguments[1];
    // With only the id and the key, the missing mode gets its own message instead of the usage
    // text.
    if (arguments.size() == 2)
        throw QuorvelError::invalidRequest(inputRequired);

    std::optional<QorvSetInput> input;
    std::string scope = "project";

    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // A second mode is refused even when it repeats the first: `--stdin --stdin` fails.
        if (const auto mode = inputOption(word)) {
            if (input)
                throw QuorvelError::invalidRequest("Choose one secret input mode.");
            input = mode;
        } else if (word == "--scope") {
            if (i + 1 >= arguments.size())
                throw QuorvelError::invalidRequest(usage);
            // A repeated --scope keeps the last value given.
            scope = arguments[++i];
        } else if (word.starts_with("--")) {
            throw QuorvelError::invalidRequest("Unknown set option: " + word);
        } else {
            // The word is most likely the secret itself: neither echo it nor keep it.
            throw QuorvelError::invalidRequest(
                "Secret values are not accepted as arguments. Use --stdin, --prompt, or --editor.");
        }
    }

    // Reached when only --scope followed the key, as in `<id> KEY --scope prod`.
    if (!input)
        throw QuorvelError::invalidRequest(inputRequired);
    return {*vaultID, key, *input, std::move(scope)};
}

bool operator==(const QorvSetCommand& a, const QorvSetCommand& b) {
    using equality::same;
    return a.vaultID == b.vaultID && same(a.key, b.key) && a.input == b.input && same(a.scope, b.scope);
}

} // namespace quorvel
