/*
 * Table-driven tests of QorvSetCommand::parse, which reads a vault id, a key, exactly one input
 * mode among --stdin, --prompt and --editor, and an optional --scope that defaults to "project".
 * Refusals carry fixed messages, and none of them may echo a word that could be a secret value.
 * The equality test checks which field changes make two commands unequal.
 */
#include "core/cli/QorvSetCommand.hpp"

#include "CliTestSupport.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::testing::invalidRequestMessage;
using quorvel::testing::vault;
using quorvel::testing::vaultID;

namespace {

const std::string usage = "Usage: qorv set <vault-id> <KEY> (--stdin|--prompt|--editor) [--scope <scope>]";
const std::string inputRequired = "Secret input is required. Use --stdin, --prompt, or --editor.";
// The message given when any non-option word follows the key, so a secret passed as an argument is
// refused without being repeated.
const std::string valueRefused =
    "Secret values are not accepted as arguments. Use --stdin, --prompt, or --editor.";

} // namespace

// The second word is always the key and the word after --scope is always the scope, even when
// either looks like an option; the last --scope wins.
TEST(QorvSetCommand, AcceptedRequests) {
    const struct {
        std::vector<std::string> arguments;
        QorvSetCommand expected;
    } cases[] = {
        {{vault, "API_KEY", "--stdin", "--scope", "local"},
         {vaultID, "API_KEY", QorvSetInput::standardInput, "local"}},
        {{vault, "API_KEY", "--stdin"}, {vaultID, "API_KEY", QorvSetInput::standardInput, "project"}},
        {{vault, "K", "--prompt"}, {vaultID, "K", QorvSetInput::prompt, "project"}},
        {{vault, "K", "--scope", "a", "--editor", "--scope", "b"}, {vaultID, "K", QorvSetInput::editor, "b"}},
        // The key and the scope are taken as typed; the vault service checks them later.
        {{vault, " bad key ", "--stdin", "--scope", "--prompt"},
         {vaultID, " bad key ", QorvSetInput::standardInput, "--prompt"}},
        {{vault, "--stdin", "--prompt"}, {vaultID, "--stdin", QorvSetInput::prompt, "project"}},
        {{vault, "K", "--stdin", "--scope", ""}, {vaultID, "K", QorvSetInput::standardInput, ""}},
    };
    // The key is also compared on its own because key equality treats canonically equal keys as
    // equal (see Equality).
    for (const auto& c : cases) {
        const auto parsed = QorvSetCommand::parse(c.arguments);
        EXPECT_EQ(parsed, c.expected) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.key, c.expected.key);
        EXPECT_EQ(parsed.scope, c.expected.scope);
    }
}

// The vault id must come first and the key second. A trailing --scope with no value gives the
// usage text, and a second input mode is refused even if it repeats the first. Every other word,
// including "-p" and an empty word, is refused as a value.
TEST(QorvSetCommand, RefusedRequests) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, usage},
        {{vault}, usage},
        {{"K", vault, "--stdin"}, usage},
        {{"not-a-uuid", "K"}, usage},
        {{vault, "K"}, inputRequired},
        {{vault, "K", "--scope", "local"}, inputRequired},
        {{vault, "K", "--stdin", "--scope"}, usage},
        {{vault, "K", "--prompt", "--editor"}, "Choose one secret input mode."},
        {{vault, "K", "--stdin", "--stdin"}, "Choose one secret input mode."},
        {{vault, "K", "--value"}, "Unknown set option: --value"},
        {{vault, "K", "--STDIN"}, "Unknown set option: --STDIN"},
        {{vault, "K", "--scope=local", "--stdin"}, "Unknown set option: --scope=local"},
        {{vault, "K", "s3cr3t-value"}, valueRefused},
        {{vault, "K", "--stdin", "s3cr3t-value"}, valueRefused},
        {{vault, "K", "-p"}, valueRefused},
        {{vault, "K", ""}, valueRefused},
        // The first offending word decides.
        {{vault, "K", "s3cr3t-value", "--bogus"}, valueRefused},
        {{vault, "K", "--stdin", "--prompt", "--scope"}, "Choose one secret input mode."},
    };
    for (const auto& c : cases) {
        const std::string message = invalidRequestMessage([&] { QorvSetCommand::parse(c.arguments); });
        EXPECT_EQ(message, c.message) << ::testing::PrintToString(c.arguments);
        // The refusal text must never contain the refused word, so a secret typed on the command
        // line cannot leak into an error.
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos);
    }
}

TEST(QorvSetCommand, Equality) {
    const QorvSetCommand base{vaultID, "K", QorvSetInput::prompt, "project"};
    // A lower-case vault id and the default scope give a command equal to base.
    EXPECT_EQ(QorvSetCommand::parse({"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "K", "--prompt"}), base);
    // Keys compare by canonical form, so a precomposed é and e followed by a combining accent are
    // equal.
    EXPECT_EQ((QorvSetCommand{vaultID, "caf\u00e9", QorvSetInput::prompt, "project"}),
              (QorvSetCommand{vaultID, "cafe\u0301", QorvSetInput::prompt, "project"}));

    QorvSetCommand otherVault = base;
    otherVault.vaultID = Uuid::random();
    QorvSetCommand otherKey = base;
    otherKey.key = "k";
    QorvSetCommand otherInput = base;
    otherInput.input = QorvSetInput::editor;
    QorvSetCommand otherScope = base;
    otherScope.scope = "local";
    // Each variant changes one field of base (vault, key case, input mode or scope), and each must
    // break equality.
    for (const auto& other : {otherVault, otherKey, otherInput, otherScope})
        EXPECT_FALSE(base == other);
}
