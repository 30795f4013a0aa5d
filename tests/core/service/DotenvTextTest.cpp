#include "ServiceFixture.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"
#include "support/DotenvReaders.hpp"

#include <functional>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

class ServiceDotenvReadBack : public ServiceFixture,
                              public ::testing::WithParamInterface<DotenvReaderProgram> {
protected:
    void SetUp() override { QUORVEL_REQUIRE_DOTENV_READER(GetParam()); }
};

} // namespace

// Every value of the table, stored into a tracked file (a new one, value by value, and one with lines of its
// own, all at once) and exported as text and into a file, reads back unchanged.
TEST_P(ServiceDotenvReadBack, StoredAndExportedValuesReadBackUnchanged) {
    unlocked();
    const auto variables = variablesEveryReaderKeeps();
    const EnvVault one = addVault("one");
    for (const auto& v : variables)
        service->setVariable(one.id, v.key, v.value, "project");
    const auto existing = dir.write("all/.env", "# kept\nK1=old\nexport K3='old'\nOTHER=x\n");
    const EnvVault all = addVault("all");
    service->importVariables(variables, all.id);
    const auto text =
        dir.write("text.env", service->exportDotenv(all.id, std::nullopt, ApprovalDestination::clipboard(),
                                                    std::nullopt));
    const auto exported = dir.write("out.env", "OTHER=x\nK2=old\n");
    service->exportDotenv(all.id, exported.string(), std::nullopt, std::nullopt);

    const std::vector<std::filesystem::path> files = {dir / "one" / ".env", existing, text, exported};
    const auto read = readEach(GetParam(), files);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(differences(variables, read[i]), "") << nameOf(GetParam()) << " in " << files[i].filename();
    EXPECT_EQ(read[1].at("OTHER"), "x");
    EXPECT_EQ(read[3].at("OTHER"), "x");
}

INSTANTIATE_TEST_SUITE_P(Readers, ServiceDotenvReadBack, ::testing::ValuesIn(everyDotenvReader),
                         [](const auto& info) { return testNameOf(info.param); });

namespace {

class WritableBeforeThePassword : public ServiceFixture {};

const std::string unwritable = "it's \"x\" # y";
const std::string refusal =
    "The value of K cannot be written to a .env file: it needs quotes (for a \"#\", a quote at its start or "
    "white space at its ends), and other programs would read its quotes and backslashes differently inside "
    "either kind of quotes.";

} // namespace

// Every path that writes dotenv text refuses a value no form keeps before anyone is asked for a password, and
// changes nothing: setting, updating, importing text or variables, uploading a found file, and exporting a
// stored value as text or into a file.
TEST_F(WritableBeforeThePassword, EveryPathRefusesAnUnwritableValueWithoutAsking) {
    unlocked();
    const EnvVault tracked = addVault("shop");
    service->importVariables({makeVariable("K", "old")}, tracked.id);
    const Uuid existingID = variable(tracked.id, "K")->id;
    const EnvVault untracked = addVault("blog", false);
    service->setVariable(untracked.id, "K", unwritable, "project"); // no dotenv text: kept as it is
    const auto trackedFile = dir / "shop" / ".env";
    const std::string trackedText = readFile(trackedFile);
    const auto target = dir / "out.env";

    const std::vector<std::pair<std::string, std::function<void()>>> paths = {
        {"set", [&] { service->setVariable(tracked.id, "K", unwritable, "project"); }},
        {"update", [&] { service->updateVariable(tracked.id, existingID, "K", unwritable, "project"); }},
        {"import text", [&] { service->importDotenv("K=" + unwritable + "\n", tracked.id, "project"); }},
        {"import variables", [&] { service->importVariables({makeVariable("K", unwritable)}, tracked.id); }},
        {"text export",
         [&] {
             service->exportDotenv(untracked.id, std::vector<std::string>{"K"},
                                   ApprovalDestination::clipboard(), std::nullopt);
         }},
        {"file export",
         [&] {
             service->exportDotenv(untracked.id, target.string(), std::vector<std::string>{"K"},
                                   std::nullopt);
         }},
    };
    for (const auto& [name, run] : paths) {
        const AppState before = state();
        const std::size_t prompts = prompt->prompts().size();
        EXPECT_TRUE(throwsError<QuorvelError>(run, refusal)) << name;
        EXPECT_EQ(prompt->prompts().size(), prompts) << name;
        EXPECT_EQ(state(), before) << name;
        EXPECT_EQ(readFile(trackedFile), trackedText) << name;
        EXPECT_FALSE(std::filesystem::exists(target)) << name;
    }
}

// A file whose line already reads as such a value keeps it: uploading it, or storing the same value again, is
// no refusal and leaves the file byte for byte.
TEST_F(WritableBeforeThePassword, ALineThatAlreadyReadsAsTheValueIsNoRefusal) {
    unlocked();
    const std::string text = "A=1\nK=" + unwritable + "\n";
    const auto file = dir.write("shop/.env", text);
    const auto found = DotenvCodec::parse(text, "project");
    ASSERT_EQ(found.at(1).value, unwritable);
    service->importDetectedDotenvFiles(
        {DetectedDotenvFile(".env", file.string(), (dir / "shop").string(), found)}, std::nullopt);
    const EnvVault vault = state().vaults.at(0);
    service->setVariable(vault.id, "K", unwritable, "project");
    EXPECT_EQ(readFile(file), text);
    EXPECT_EQ(variable(vault.id, "K")->value, unwritable);
}

// The paste review asks the service the check that a save makes before the password: each line whose value
// the tracked file could not take is marked with the sentence that saving it gives, a value the file already
// holds as it reads is no refusal, and the lines it accepts then save. A vault that tracks no file refuses
// none of them.
TEST_F(WritableBeforeThePassword, APasteReviewMarksEachLineASaveWouldRefuse) {
    unlocked();
    const EnvVault tracked = addVault("shop");
    const auto file = dir.write("shop/.env", "# kept\nKEPT=" + unwritable + "\n");
    const EnvVault untracked = addVault("blog", false);
    std::string text = "P1=\"x y\"\nP9=\" it's C:\\new\"\nKEPT=\"" + unwritable + "\"\n";
    std::vector<std::pair<std::size_t, EnvVariable>> refused = {{2, makeVariable("P9", " it's C:\\new")}};
    const std::vector<std::string> valid = {"a#b", "${USER} x", "it's", "C:\\new dir", " padded "};
    std::size_t lineNumber = 3;
    std::size_t accepted = 2; // P1 and KEPT
    for (std::size_t i = 0; i < valuesNoFormKeeps().size(); ++i) {
        const std::string& value = valuesNoFormKeeps()[i];
        // No pasted line reads as this one: bare it is trimmed, in quotes its backslash escapes the last one.
        if (value == " \\")
            continue;
        const std::string key = "R" + std::to_string(i);
        const std::string quote = value.ends_with('\\') ? "" : "\"";
        text += key + "=" + quote + value + quote + "\nV" + std::to_string(i) + "=\"" +
                valid[i % valid.size()] + "\"\n";
        refused.push_back({++lineNumber, makeVariable(key, value)});
        ++lineNumber;
        ++accepted;
    }
    const auto review = [&](const Uuid& vaultID) {
        return DotenvPasteReview::of(text, "project", [&](const EnvVariable& variable) {
            service->requireWritableInTrackedFile(vaultID, {variable});
        });
    };

    const DotenvPasteReview reviewed = review(tracked.id);
    ASSERT_EQ(reviewed.diagnostics.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        const auto& [line, variable] = refused[i];
        std::string saving;
        try {
            service->importVariables({variable}, tracked.id);
        } catch (const QuorvelError& error) {
            saving = error.what();
        }
        EXPECT_NE(saving, "") << variable.key;
        EXPECT_EQ(reviewed.diagnostics[i].lineNumber, line) << variable.key;
        EXPECT_EQ(reviewed.diagnostics[i].message, saving) << variable.key;
    }
    EXPECT_EQ(reviewed.assignments.size(), accepted);
    service->importVariables(reviewed.variables(), tracked.id);
    EXPECT_EQ(variable(tracked.id, "P1")->value, "x y");
    EXPECT_EQ(variable(tracked.id, "KEPT")->value, unwritable);
    EXPECT_FALSE(variable(tracked.id, "P9"));
    const std::string written = readFile(file);
    EXPECT_EQ(written.rfind("# kept\nKEPT=" + unwritable + "\n", 0), 0u) << written;
    EXPECT_NE(written.find("\nP1=\"x y\"\n"), std::string::npos) << written;

    const DotenvPasteReview untrackedReview = review(untracked.id);
    EXPECT_TRUE(untrackedReview.diagnostics.empty());
    EXPECT_EQ(untrackedReview.assignments.size(), reviewed.assignments.size() + refused.size());
}
