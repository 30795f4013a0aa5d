/*
 * Tests of VaultService::exportDotenv in its two forms, driven through the ServiceFixture's
 * service, prompt, store, files and temporary folder. The text form takes a vault, an optional key
 * list, an approval destination and a requester, and returns dotenv text; the file form takes a
 * target path in place of the destination, merges the values into that file and returns a receipt.
 * Each test checks what reaches the approval prompt and the audit history, and that every refusal
 * happens before anything is prompted, written or recorded. The later tests cover file targets:
 * modes, path checks, the size cap, and putting the file back when its history entry cannot be
 * saved.
 */
#include "ServiceFixture.hpp"
#include "support/ScopedEnvironment.hpp"

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {
// Appended to a stored value in PlaceholdersAndLineBreaksAreNeverExported, where the export then
// refuses that value as a redacted placeholder.
const std::string bullets = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

// lstat rather than stat, so a link reports its own mode; masking with 07777 keeps only permission
// and special bits, so results compare directly with 0600.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}
} // namespace

// Every test starts unlocked with vault "shop" holding B and A, imported in that order, so the
// sorted output seen below is the export's doing and not the import order.
class Exports : public ServiceFixture {
public:
    EnvVault vault;
    void SetUp() override {
        unlocked();
        vault = addVault("shop", false);
        service->importVariables({makeVariable("B", "b value"), makeVariable("A", "1")}, vault.id);
    }
    // Wraps a list in the optional the export takes, so a test can pass an empty list as distinct
    // from nullopt.
    std::optional<std::vector<std::string>> keys(std::vector<std::string> k) { return k; }
};

TEST_F(Exports, TextExportOfTheWholeVault) {
    // Both nullopt and an empty list select the whole vault; A comes out before B, and the value
    // with a space is double-quoted.
    for (const auto& none : {std::optional<std::vector<std::string>>(), keys({})}) {
        const std::string text =
            service->exportDotenv(vault.id, none, ApprovalDestination::clipboard(), std::nullopt);
        EXPECT_EQ(text, "A=1\nB=\"b value\"\n");
        // The prompt subject names the sorted keys and the requested destination, with "export" as
        // its last field.
        const auto prompted = prompt->prompts().back();
        EXPECT_EQ(prompted.reason, "Export environment variables from the system keyring.");
        EXPECT_EQ(prompted.subject,
                  ApprovalSubject(ApprovalCapability::readSecrets, vault.id,
                                  std::vector<std::string>{"A", "B"}, ApprovalDestination::clipboard(),
                                  std::nullopt, std::string("export")));
        const AuditEvent event = state().auditEvents.back();
        EXPECT_EQ(event.type, AuditEvent::EventType::exportSecrets);
        EXPECT_EQ(event.summary, "Exported 2 variables from shop");
        EXPECT_EQ(event.details.at("source"), "clipboard");
        EXPECT_EQ(event.details.at("keys"), "A, B");
    }
}

TEST_F(Exports, RepeatedKeysAreSelectedEachTime) {
    const std::string text =
        service->exportDotenv(vault.id, keys({"B", "A", "B"}), ApprovalDestination::standardOutput(), "cli");
    // The text form sorts the selection and keeps each repeat, so B appears twice.
    EXPECT_EQ(text, "A=1\nB=\"b value\"\nB=\"b value\"\n");
    // The prompt asks for the distinct keys only, while the audit keeps the repeat in keyCount (3)
    // and the summary's count.
    EXPECT_EQ(prompt->prompts().back().subject.keySet, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(prompt->prompts().back().subject.requester, "cli");
    const AuditEvent event = state().auditEvents.back();
    EXPECT_EQ(event.summary, "Exported 3 variables from shop");
    EXPECT_EQ(event.details.at("keys"), "A, B");
    EXPECT_EQ(event.details.at("keyCount"), "3");
    EXPECT_EQ(event.details.at("source"), "stdout");

    const auto receipt =
        service->exportDotenv(vault.id, (dir / "out.env").string(), keys({"B", "A", "B"}), "cli");
    // The receipt lists the sorted keys with the repeat, but the new file gets one line per key,
    // in first-requested order: B, then A.
    EXPECT_EQ(receipt.keys, (std::vector<std::string>{"A", "B", "B"}));
    EXPECT_EQ(readFile(dir / "out.env"), "B=\"b value\"\nA=1\n");
}

TEST_F(Exports, RefusalsRecordNothing) {
    const Uuid missing = Uuid::random();
    const std::string target = (dir / "out.env").string();
    const std::size_t eventsBefore = state().auditEvents.size();
    const std::size_t promptsBefore = prompt->prompts().size();
    // The missing-vault and empty-target refusals come before any prompt, which the count check
    // below confirms.
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(missing, std::nullopt, ApprovalDestination::app(), std::nullopt); },
        "Vault not found."));
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(missing, keys({"A"}), ApprovalDestination::app(), std::nullopt); },
        "Vault not found."));
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(missing, target, keys({"A"}), std::nullopt); }, "Vault not found."));
    EXPECT_TRUE(
        throwsError<QuorvelError>([&] { service->exportDotenv(vault.id, "", std::nullopt, std::nullopt); },
                                  "The export target must be a regular file."));
    EXPECT_EQ(prompt->prompts().size(), promptsBefore); // no prompt for what cannot be exported
    // An unknown key is refused in both forms; no audit event is added and the target file is
    // never created.
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] {
            service->exportDotenv(vault.id, keys({"A", "NOPE"}), ApprovalDestination::app(), std::nullopt);
        },
        "Variable not found: NOPE."));
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(vault.id, target, keys({"NOPE"}), std::nullopt); },
        "Variable not found: NOPE."));
    EXPECT_EQ(state().auditEvents.size(), eventsBefore);
    EXPECT_FALSE(std::filesystem::exists(target));

    // Once the prompt itself refuses, its error passes through unchanged and one failedAuth event
    // is recorded, whose reason names the target.
    prompt->refuseWith(std::make_exception_ptr(std::runtime_error("Cancelled.")));
    EXPECT_TRUE(throwsError<std::runtime_error>(
        [&] { service->exportDotenv(vault.id, target, std::nullopt, std::nullopt); }, "Cancelled."));
    ASSERT_EQ(state().auditEvents.size(), eventsBefore + 1);
    EXPECT_EQ(state().auditEvents.back().type, AuditEvent::EventType::failedAuth);
    EXPECT_EQ(state().auditEvents.back().details.at("reason"),
              "Export environment variables from the system keyring to " + target + ".");
}

TEST_F(Exports, PlaceholdersAndLineBreaksAreNeverExported) {
    // The stored state is edited directly and reloaded. variables[0] is B, the first imported, as
    // the expected error shows.
    AppState stored = *store->item;
    stored.vaults[0].variables[0].value = "masked " + bullets;
    stored.vaults[0].variables.push_back(makeVariable("CERT", "line\nbreak"));
    store->seed(stored);
    service->reload("Reload");
    const std::size_t eventsBefore = state().auditEvents.size();
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(vault.id, keys({"B"}), ApprovalDestination::clipboard(), std::nullopt); },
        "B looks like a redacted placeholder. Paste the unmasked secret value instead."));
    // A value with a line break is refused in both forms, and no x.env is created.
    const std::string lineBreak =
        "The value of CERT contains a line break and cannot be written to a .env file.";
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] {
            service->exportDotenv(vault.id, keys({"CERT"}), ApprovalDestination::clipboard(), std::nullopt);
        },
        lineBreak));
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(vault.id, (dir / "x.env").string(), keys({"CERT"}), std::nullopt); },
        lineBreak));
    EXPECT_EQ(state().auditEvents.size(), eventsBefore);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.env"));
}

// A backslash goes out in single quotes, which other readers keep as it is, or bare where a quote would be
// escaped by it; a value that no form keeps goes out nowhere.
TEST_F(Exports, BackslashesLeaveAsOtherReadersReadThem) {
    // P's backslash precedes an n, so P goes out in single quotes. W ends with a backslash, which
    // would escape a closing quote, so W goes out bare. Unlike W, X begins with "# ", so no form
    // keeps it.
    service->importVariables({makeVariable("P", "C:\\new dir"), makeVariable("W", "C:\\Program Files\\"),
                              makeVariable("X", "# C:\\Program Files\\")},
                             vault.id);
    EXPECT_EQ(
        service->exportDotenv(vault.id, keys({"P", "W"}), ApprovalDestination::clipboard(), std::nullopt),
        "P='C:\\new dir'\nW=C:\\Program Files\\\n");
    // An existing line of P is replaced in place, not appended.
    const auto target = dir.write("out.env", "P=old\n");
    service->exportDotenv(vault.id, target.string(), keys({"P"}), std::nullopt);
    EXPECT_EQ(readFile(target), "P='C:\\new dir'\n");

    const std::size_t eventsBefore = state().auditEvents.size();
    const std::string refused =
        "The value of X ends with a backslash that would escape its closing quote, and "
        "cannot be written to a .env file.";
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(vault.id, keys({"X"}), ApprovalDestination::clipboard(), std::nullopt); },
        refused));
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(vault.id, target.string(), keys({"X"}), std::nullopt); }, refused));
    // The refused file export leaves the earlier export's text as it was.
    EXPECT_EQ(readFile(target), "P='C:\\new dir'\n");
    EXPECT_EQ(state().auditEvents.size(), eventsBefore);
}

TEST_F(Exports, FileExportMergesIntoTheTargetAndMakesItPrivate) {
    // The target mixes a comment, a CRLF line, a key the vault lacks and a trailing blank line.
    const auto target = dir.write("out.env", "# team settings\nB=old\r\nOTHER=keep\n\n");
    ::chmod(target.c_str(), 0644);
    const auto receipt = service->exportDotenv(vault.id, target.string(), std::nullopt, std::nullopt);
    // B is replaced in place and keeps its "\r\n"; OTHER and the comment stay. A is appended after
    // one more blank line, so "keep\n\n" becomes "keep\n\n\nA=1\n".
    EXPECT_EQ(readFile(target), "# team settings\nB=\"b value\"\r\nOTHER=keep\n\n\nA=1\n");
    // The export tightens the target from 0644 to owner-only.
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(receipt, (DotenvFileExportReceipt{vault.id, "shop", target.string(), {"A", "B"}}));
    EXPECT_EQ(receipt.description(), "exported 2 variables from shop (" + vault.id.toString() + ") to " +
                                         target.string() + ": A, B");
    const AuditEvent event = state().auditEvents.back();
    EXPECT_EQ(event.summary, "Exported 2 variables from shop to file");
    EXPECT_EQ(event.details.at("source"), target.string());
}

TEST_F(Exports, FileExportExpandsTheHomeFolderEverywhere) {
    // HOME points at the temporary folder, so "~/home.env" expands to dir/home.env.
    const ScopedEnvironment home("HOME", dir.path().string());
    const std::string expanded = (dir / "home.env").string();
    const auto receipt = service->exportDotenv(vault.id, "~/home.env", keys({"A"}), std::nullopt);
    // The expanded path, not the "~" form, reaches the receipt, the prompt reason, the prompt
    // destination and the audit source.
    EXPECT_EQ(receipt.targetPath, expanded);
    EXPECT_EQ(prompt->prompts().back().reason,
              "Export environment variables from the system keyring to " + expanded + ".");
    EXPECT_EQ(prompt->prompts().back().subject.destination, ApprovalDestination::file(expanded));
    EXPECT_EQ(state().auditEvents.back().details.at("source"), expanded);
    EXPECT_EQ(readFile(expanded), "A=1\n");
}

TEST_F(Exports, FileExportRefusesTargetsThatAreNotRegularFiles) {
    const auto real = dir.write("real.env", "SECRET=untouched\n");
    // A link to a regular file is refused too: only a plain regular file is a target. Neither the
    // link nor the file it names changes.
    std::filesystem::create_symlink(real, dir / "link.env");
    std::filesystem::create_symlink(dir / "missing.env", dir / "dangling.env");
    std::filesystem::create_directory(dir / "folder.env");
    ::mkfifo((dir / "fifo.env").c_str(), 0600);
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {dir / "link.env", "The export target must be a regular file."},
        {dir / "dangling.env", "The export target must be a regular file."},
        {dir / "folder.env", "The export target must be a regular file."},
        {dir / "fifo.env", "The export target must be a regular file."},
        {dir / "nowhere" / "out.env", "The export target parent folder does not exist."},
        {real / "below-a-file.env", "The export target parent folder does not exist."},
    };
    const std::size_t eventsBefore = state().auditEvents.size();
    for (const auto& [target, message] : cases)
        EXPECT_TRUE(throwsError<QuorvelError>(
            [&] { service->exportDotenv(vault.id, target.string(), std::nullopt, std::nullopt); }, message))
            << target;
    EXPECT_EQ(readFile(real), "SECRET=untouched\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.env"));
    EXPECT_EQ(state().auditEvents.size(), eventsBefore);
}

TEST_F(Exports, AnEmptyVaultExportsNothing) {
    const EnvVault empty = addVault("empty", false);
    // An empty vault still exports: the text is empty, and an event recording 0 variables is
    // added.
    EXPECT_EQ(service->exportDotenv(empty.id, std::nullopt, ApprovalDestination::clipboard(), std::nullopt),
              "");
    EXPECT_EQ(state().auditEvents.back().summary, "Exported 0 variables from empty");
    const auto target = dir.write("kept.env", "KEEP=1");
    // Exporting nothing leaves the file's text as it was but still sets its mode to 0600; the
    // description ends in ": none".
    const auto receipt = service->exportDotenv(empty.id, target.string(), std::nullopt, std::nullopt);
    EXPECT_EQ(readFile(target), "KEEP=1");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_TRUE(receipt.description().ends_with(": none"));
    EXPECT_EQ(receipt.variableCount(), 0u);
}

TEST_F(Exports, ATextExportToAFileDestinationWritesNoFile) {
    const std::string path = (dir / "never.env").string();
    // With the text form, a file destination only labels the approval and the audit source; no
    // file is written.
    service->exportDotenv(vault.id, std::nullopt, ApprovalDestination::file(path), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(state().auditEvents.back().details.at("source"), path);
}

TEST_F(Exports, TheFirstExportLoadsTheProtectedState) {
    const AppState stored = *store->item;
    // No unlock follows: the export itself must load the protected state before it can read A.
    start(); // a fresh, locked service over the same store
    EXPECT_EQ(service->exportDotenv(vault.id, keys({"A"}), ApprovalDestination::clipboard(), std::nullopt),
              "A=1\n");
    EXPECT_TRUE(service->hasLoadedSecretState());
}

TEST_F(Exports, TargetsThatAreNotPathTextAreRefusedBeforeThePrompt) {
    // The lone byte makes the path invalid UTF-8, as the expected message shows.
    const std::string bad = (dir / "caf\xE9.env").string();
    const std::string cut = (dir / "cut.env").string();
    // The NUL is added as a one-character string, since a C string literal would end there.
    // cut.env must not be created from the part before it.
    const std::string nul = cut + std::string(1, '\0') + ".rest";
    const std::size_t promptsBefore = prompt->prompts().size();
    const std::size_t eventsBefore = state().auditEvents.size();
    // Each bad target is refused in the file form and as a file destination of the text form.
    for (const auto& [target, message] : std::vector<std::pair<std::string, std::string>>{
             {bad, "The export target is not valid UTF-8 text."},
             {nul, "The export target contains a NUL character."}}) {
        EXPECT_TRUE(throwsError<QuorvelError>(
            [&] { service->exportDotenv(vault.id, target, std::nullopt, std::nullopt); }, message));
        EXPECT_TRUE(throwsError<QuorvelError>(
            [&] {
                service->exportDotenv(vault.id, std::nullopt, ApprovalDestination::file(target),
                                      std::nullopt);
            },
            message));
    }
    // Checked after "~" is expanded: a home folder that is not UTF-8 would make every later save fail.
    std::filesystem::create_directory(dir / "caf\xE9");
    {
        // The path text is valid here, and only the home folder that "~" expands to is not.
        const ScopedEnvironment home("HOME", (dir / "caf\xE9").string());
        EXPECT_TRUE(throwsError<QuorvelError>(
            [&] { service->exportDotenv(vault.id, "~/out.env", std::nullopt, std::nullopt); },
            "The export target is not valid UTF-8 text."));
    }
    EXPECT_EQ(prompt->prompts().size(), promptsBefore);
    EXPECT_EQ(state().auditEvents.size(), eventsBefore);
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_FALSE(std::filesystem::exists(cut));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "caf\xE9"));
    // A later save still succeeds, so the refused targets left nothing behind that would make the
    // next save fail.
    service->setVariable(vault.id, "LATER", "1", "project");
}

// An export never makes a file that the next export could not read back.
TEST_F(Exports, AFileExportPastTheSizeCapIsRefusedBeforeAnyWrite) {
    // The file is exactly files::maxTextFileSize bytes long: 2 for "# ", maxTextFileSize - 3 for
    // the x's, and 1 for the newline, so any added line crosses the cap.
    const std::string big = "# " + std::string(files::maxTextFileSize - 3, 'x') + "\n";
    const auto target = dir.write("big.env", big);
    const std::size_t eventsBefore = state().auditEvents.size();
    EXPECT_TRUE(throwsError<QuorvelError>(
        [&] { service->exportDotenv(vault.id, target.string(), std::nullopt, std::nullopt); },
        "The export would make " + target.string() + " larger than 4194304 bytes, the most that is read " +
            "back; nothing was changed."));
    EXPECT_EQ(readFile(target), big);
    EXPECT_EQ(state().auditEvents.size(), eventsBefore);
}

// The parent is opened once: swapping it for a link after the read cannot send the values elsewhere.
TEST_F(Exports, AParentSwappedForALinkAfterTheReadIsNotFollowed) {
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_directory(dir / "elsewhere");
    dir.write("out/x.env", "KEEP=1\n");
    // The files hook runs between reading the target and writing it. It moves the real folder to
    // "moved" and puts a link to "elsewhere" at the old name.
    files->afterRead = [&] {
        std::filesystem::rename(dir / "out", dir / "moved");
        std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "out");
    };
    service->exportDotenv(vault.id, (dir / "out" / "x.env").string(), keys({"A"}), std::nullopt);
    // The merge lands in the moved folder, after a blank line separator.
    EXPECT_EQ(readFile(dir / "moved" / "x.env"), "KEEP=1\n\nA=1\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "x.env"));
}

// The file and its history entry are one change: when the entry cannot be saved the target is put back, its
// earlier text or no file, and the export fails with the store's error. Nothing is left written behind a
// failure, and the history records no export that did not happen.
TEST_F(Exports, AFileExportWhoseHistoryEntryCannotBeSavedPutsTheTargetBack) {
    // earlier holds the target's text before the export, or nullopt when there is no file.
    // failSave installs the store failure, and message is the error the export must pass on.
    struct Case {
        std::string name;
        std::optional<std::string> earlier;
        std::function<void()> failSave;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"kept.env", "# mine\nB=old\nOTHER=keep\n", [&] { store->failSaveState = [] { return true; }; },
         "Keychain error: The item could not be written."},
        {"new.env", std::nullopt, [&] { store->failSaveState = [] { return true; }; },
         "Keychain error: The item could not be written."},
        // The item was written and the metadata copy failed: the item is put back too.
        {"late.env", "B=old\n", [&] { store->failSaveMetadata = [] { return true; }; },
         "The metadata file could not be written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir / c.name;
        if (c.earlier)
            dir.write(c.name, *c.earlier);
        // Both the service's state and the store's item are captured, so the test can show neither
        // gained the failed export's event.
        const AppState before = state();
        const AppState stored = *store->item;
        c.failSave();
        try {
            service->exportDotenv(vault.id, target.string(), std::nullopt, std::nullopt);
            ADD_FAILURE() << "the export did not fail";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // The target exists afterwards only if it existed before: a file the export made is
        // removed.
        EXPECT_EQ(std::filesystem::exists(target), c.earlier.has_value());
        if (c.earlier) {
            EXPECT_EQ(readFile(target), *c.earlier);
        }
        EXPECT_EQ(state().auditEvents, before.auditEvents);
        EXPECT_EQ(store->item->auditEvents, stored.auditEvents);

        // Each hook is reset and the same export is retried; it succeeds, so the failure left
        // nothing blocking the next export.
        store->failSaveState = [] { return false; };
        store->failSaveMetadata = [] { return false; };
        service->exportDotenv(vault.id, target.string(), std::nullopt, std::nullopt);
        EXPECT_NE(readFile(target).find("A=1\n"), std::string::npos);
        EXPECT_EQ(store->item->auditEvents.back().details.at("source"), target.string());
    }
}

// When the file cannot be put back either, the failure says that the export was written.
TEST_F(Exports, AFileExportThatCannotBePutBackSaysItWasWritten) {
    const auto target = dir / "stays.env";
    // The history save fails and removing the new file fails too, so the file cannot be put back.
    store->failSaveState = [] { return true; };
    files->failRemove = [] { return true; };
    const std::string message = thrownMessage<QuorvelError>(
        [&] { service->exportDotenv(vault.id, target.string(), std::nullopt, std::nullopt); });
    // Only the start is compared, because the message ends with the removal's own error text.
    EXPECT_TRUE(message.starts_with("The export was written to " + target.string() +
                                    ", but it could not be recorded in the history (Keychain error: The item "
                                    "could not be written.) and the file could not be put back ("))
        << message;
    EXPECT_TRUE(std::filesystem::exists(target));
}
