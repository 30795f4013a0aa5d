/*
 * Table-driven tests of QorvExportCommand::parse, which turns the words after "qorv export" into a
 * vault id, a destination, a key list and an optional requester, or throws an invalidRequest with
 * a fixed message. The toFile and toStandardOutput helpers build the expected commands, and
 * CliTestSupport's invalidRequestMessage extracts the refusal text. The equality test pins down
 * which differences make two commands or destinations unequal.
 */
#include "core/cli/QorvExportCommand.hpp"

#include "CliTestSupport.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::testing::invalidRequestMessage;
using quorvel::testing::vault;
using quorvel::testing::vaultID;

namespace {

// The usage text given for most malformed requests. Its longer form, which mentions --requester,
// is given only when --requester has no value.
const std::string shortUsage = "Usage: qorv export <vault-id> --to-file <path> [KEY...]";
const std::string longUsage = "Usage: qorv export <vault-id> --to-file <path> [--requester <name>] [KEY...]";
// The message given when no destination is named, even if keys or --allow-secret-stdout are
// present.
const std::string disabled =
    "Secret stdout export is disabled by default. Use qorv export <vault-id> --to-file <path> [KEY...].";

QorvExportCommand toFile(std::string path, std::vector<std::string> keys,
                         std::optional<std::string> requester = std::nullopt) {
    return {vaultID, QorvExportDestination::file(std::move(path)), std::move(keys), std::move(requester)};
}

QorvExportCommand toStandardOutput(std::vector<std::string> keys) {
    return {vaultID, QorvExportDestination::standardOutput(), std::move(keys), std::nullopt};
}

} // namespace

// Keys keep their order and duplicates, and the stdout permission may be repeated. The last
// --requester wins, and an empty requester is kept as distinct from having none.
TEST(QorvExportCommand, AcceptedRequests) {
    const struct {
        std::vector<std::string> arguments;
        QorvExportCommand expected;
    } cases[] = {
        {{vault, "--to-file", "out/.env", "B", "A"}, toFile("out/.env", {"B", "A"})},
        {{vault, "--to-file", "x", "A", "A"}, toFile("x", {"A", "A"})},
        {{vault, "--to-file", "x"}, toFile("x", {})},
        {{vault, "--allow-secret-stdout", "--stdout", "KEY"}, toStandardOutput({"KEY"})},
        {{vault, "--stdout", "--allow-secret-stdout", "--allow-secret-stdout"}, toStandardOutput({})},
        // A value word is taken unchanged, even when it looks like an option.
        {{vault, "--to-file", "--stdout"}, toFile("--stdout", {})},
        {{vault, "--to-file", "x", "--requester", "--to-file"}, toFile("x", {}, "--to-file")},
        {{vault, "--requester", "first", "--to-file", "x", "--requester", "second"},
         toFile("x", {}, "second")},
        {{vault, "--requester", "", "--to-file", "x"}, toFile("x", {}, "")},
        // Single-hyphen and empty words are keys; options and keys interleave.
        {{vault, "A", "--to-file", "p", "-h", "", "B"}, toFile("p", {"A", "-h", "", "B"})},
        // A path is kept exactly as typed.
        {{vault, "--to-file", " ~/a b/.env "}, toFile(" ~/a b/.env ", {})},
    };
    for (const auto& c : cases) {
        const auto parsed = QorvExportCommand::parse(c.arguments);
        EXPECT_EQ(parsed, c.expected) << ::testing::PrintToString(c.arguments);
        // Destination equality treats canonically equal paths as equal (see Equality), so the
        // path, keys and requester are also compared directly to catch any change to what was
        // typed.
        EXPECT_EQ(parsed.destination.path(), c.expected.destination.path());
        EXPECT_EQ(parsed.keys, c.expected.keys);
        EXPECT_EQ(parsed.requester, c.expected.requester);
    }
}

// The vault id must be the first word and written bare, with no braces. A repeated destination
// counts as a second destination, and options are matched case-sensitively. The "--opt=value" form
// and "--" on its own are unknown options.
TEST(QorvExportCommand, RefusedRequests) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, shortUsage},
        {{"not-a-uuid", "--to-file", "x"}, shortUsage},
        {{"{" + vault + "}", "--to-file", "x"}, shortUsage},
        {{"--to-file", "x", vault}, shortUsage},
        {{vault}, disabled},
        {{vault, "A", "B"}, disabled},
        {{vault, "--allow-secret-stdout"}, disabled},
        {{vault, "--to-file"}, shortUsage},
        {{vault, "--requester"}, longUsage},
        {{vault, "--to-file", "x", "--requester"}, longUsage},
        {{vault, "--to-file", "x", "--to-file"}, "Choose one export destination."},
        {{vault, "--to-file", "x", "--stdout"}, "Choose one export destination."},
        {{vault, "--stdout", "--to-file", "x"}, "Choose one export destination."},
        {{vault, "--stdout", "--stdout", "--allow-secret-stdout"}, "Choose one export destination."},
        {{vault, "--help"}, "Unknown export option: --help"},
        {{vault, "--"}, "Unknown export option: --"},
        {{vault, "--to-file=x"}, "Unknown export option: --to-file=x"},
        {{vault, "--STDOUT", "--allow-secret-stdout"}, "Unknown export option: --STDOUT"},
        {{vault, "--stdout"}, "Secret stdout export requires --allow-secret-stdout."},
        {{vault, "--stdout", "KEY"}, "Secret stdout export requires --allow-secret-stdout."},
        {{vault, "--allow-secret-stdout", "--to-file", "x"},
         "--allow-secret-stdout is only valid with --stdout."},
        {{vault, "--to-file", "x", "--allow-secret-stdout"},
         "--allow-secret-stdout is only valid with --stdout."},
        // The first offending word decides, before any end-of-arguments check.
        {{vault, "--stdout", "--bogus", "--to-file"}, "Unknown export option: --bogus"},
        {{vault, "--to-file", "x", "--to-file", "--unknown"}, "Choose one export destination."},
    };
    // invalidRequestMessage also fails the test if the parse succeeds or throws another kind of
    // error.
    for (const auto& c : cases)
        EXPECT_EQ(invalidRequestMessage([&] { QorvExportCommand::parse(c.arguments); }), c.message)
            << ::testing::PrintToString(c.arguments);
}

TEST(QorvExportCommand, Equality) {
    // The vault id parses case-insensitively, so a lower-case id gives a command equal to the
    // upper-case one.
    const auto lowerCase =
        QorvExportCommand::parse({"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "--to-file", "x"});
    EXPECT_EQ(lowerCase, QorvExportCommand::parse({vault, "--to-file", "x"}));

    EXPECT_EQ(QorvExportDestination::standardOutput(), QorvExportDestination::standardOutput());
    // File destinations compare by canonical form: a precomposed é equals e followed by a
    // combining accent, and an empty path is still not standard output.
    EXPECT_EQ(QorvExportDestination::file("caf\u00e9"), QorvExportDestination::file("cafe\u0301"));
    EXPECT_FALSE(QorvExportDestination::file("a") == QorvExportDestination::file("b"));
    EXPECT_FALSE(QorvExportDestination::file("") == QorvExportDestination::standardOutput());

    const QorvExportCommand base = toFile("x", {"A", "B"}, "me");
    QorvExportCommand otherVault = base;
    otherVault.vaultID = Uuid::random();
    QorvExportCommand otherOrder = base;
    otherOrder.keys = {"B", "A"};
    QorvExportCommand noRequester = base;
    noRequester.requester.reset();
    QorvExportCommand toStdout = base;
    toStdout.destination = QorvExportDestination::standardOutput();
    // Each variant differs from base in one field only (vault, key order, requester or
    // destination), and each must break equality.
    for (const auto& other : {otherVault, otherOrder, noRequester, toStdout})
        EXPECT_FALSE(base == other);
}
