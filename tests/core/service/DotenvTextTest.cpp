#include "ServiceFixture.hpp"
#include "core/dotenv/DotenvCodec.hpp"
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
        // The file changed since the scan: its line would have to be written.
        {"upload",
         [&] {
             service->importDetectedDotenvFiles(
                 {DetectedDotenvFile(".env", trackedFile.string(), tracked.projectPath,
                                     {makeVariable("K", unwritable)})},
                 std::nullopt);
         }},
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
