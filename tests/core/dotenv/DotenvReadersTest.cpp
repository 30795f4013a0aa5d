#include "support/DotenvReaders.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/QuorvelError.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

using Values = std::map<std::string, std::string>;

EnvVariable variable(std::string key, std::string value) {
    return {Uuid::random(), std::move(key), std::move(value), "project", currentDate()};
}

// Lines after the written ones, holding each kind of quote, that a quote a written value leaves open would
// take in.
const std::string tail = "TAIL_A='a'\nTAIL_B=\"b\"\nTAIL_C=c`\n";
const Values tailValues = {{"TAIL_A", "a"}, {"TAIL_B", "b"}, {"TAIL_C", "c`"}};

// Whether the reader read these values, the tail's as well.
bool readsAsWritten(const Values& read, Values expected) {
    expected.insert(tailValues.begin(), tailValues.end());
    for (const auto& [key, value] : expected)
        if (!read.contains(key) || read.at(key) != value)
            return false;
    return true;
}

// Lines of other keys in forms every reader reads alike; a patch leaves them byte for byte.
const std::string keptLines = "# team settings\n"
                              "export KEEP_A='kept value'\n"
                              "KEEP_B=\"x y\"   # a comment\r\n"
                              "KEEP_C=plain\n";
// An existing file: kept lines between lines of keys the patch rewrites, one with an export prefix.
const std::string existingFile = "K1=old\n" + keptLines + "export K3=\"old\"\nK5='old one'\n";

class DotenvReadBack : public ::testing::TestWithParam<DotenvReaderProgram> {
protected:
    void SetUp() override { QUORVEL_REQUIRE_DOTENV_READER(GetParam()); }
    TemporaryDirectory dir;
};

// Each value of the table, written as the export text, as the patch of an empty file and as the patch of a
// file with lines of its own, reads back unchanged, and the lines the patch keeps read as they did.
TEST_P(DotenvReadBack, EveryValueOfTheTableReadsBackUnchanged) {
    const auto variables = variablesEveryReaderKeeps();
    for (const auto& v : variables)
        ASSERT_TRUE(DotenvCodec::isWritableValue(v.value)) << v.key;
    // Each written text gets the tail after it, so that a quote left open shows in the lines that follow.
    const auto rendered = dir.write("rendered.env", DotenvCodec::render(variables) + tail);
    const auto patchedEmpty = dir.write("empty.env", DotenvCodec::patch("", variables, {}) + tail);
    const std::string patched = DotenvCodec::patch(existingFile, variables, {});
    EXPECT_NE(patched.find(keptLines), std::string::npos);
    EXPECT_NE(patched.find("\nexport K3="), std::string::npos);
    const auto patchedExisting = dir.write("existing.env", patched + tail);
    const auto original = dir.write("original.env", existingFile);

    const auto read = readEach(GetParam(), {rendered, patchedEmpty, patchedExisting, original});
    const std::vector<std::string> writes = {"render", "patch of an empty file", "patch of an existing file"};
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_TRUE(readsAsWritten(read[i], {})) << nameOf(GetParam()) << ", " << writes[i] << ": the tail";
        EXPECT_EQ(differences(variables, read[i]), "") << nameOf(GetParam()) << ", " << writes[i];
    }
    for (const std::string key : {"KEEP_A", "KEEP_B", "KEEP_C"}) {
        ASSERT_TRUE(read[3].contains(key)) << key;
        EXPECT_EQ(read[2].at(key), read[3].at(key)) << key;
    }
    EXPECT_EQ(read[2].size(), variables.size() + 3 + tailValues.size());
}

INSTANTIATE_TEST_SUITE_P(Readers, DotenvReadBack, ::testing::ValuesIn(everyDotenvReader),
                         [](const auto& info) { return testNameOf(info.param); });

std::string refusal(std::string_view key, std::string_view value) {
    try {
        DotenvCodec::requireWritableValue(key, value);
        return {};
    } catch (const QuorvelError& error) {
        return error.what();
    }
}

const std::string trailingBackslash = "The value of SECRET ends with a backslash that would escape its "
                                      "closing quote, and cannot be written to a "
                                      ".env file.";
const std::string noCommonForm =
    "The value of SECRET cannot be written to a .env file: it needs quotes (for a \"#\", a quote at its "
    "start or "
    "white space at its ends), and other programs would read its quotes and backslashes differently inside "
    "either kind of quotes.";

// A value no form keeps is refused with a sentence that names the key and says why, by the check and by a
// patch of an empty or an existing file; the sentence never quotes the value.
TEST(DotenvRefusal, AValueNoFormKeepsIsRefusedByItsKey) {
    for (const auto& value : valuesNoFormKeeps()) {
        const bool trailing = value == "#\\" || value == " \\";
        EXPECT_EQ(refusal("SECRET", value), trailing ? trailingBackslash : noCommonForm) << value;
        EXPECT_FALSE(DotenvCodec::isWritableValue(value)) << value;
        for (const std::string text : {"", "SECRET=old\n", "OTHER=1\n"}) {
            try {
                DotenvCodec::patch(text, {variable("SECRET", value)}, {});
                ADD_FAILURE() << value << " was written into [" << text << "]";
            } catch (const QuorvelError& error) {
                EXPECT_EQ(std::string(error.what()).find(value), std::string::npos) << value;
            }
        }
    }
    // A file that already reads as the value keeps its line: nothing is written, nothing refused.
    EXPECT_EQ(DotenvCodec::patch("SECRET=' \\\\ '\n", {variable("SECRET", " \\\\ ")}, {}),
              "SECRET=' \\\\ '\n");
}

// The refusals are needed: every way of writing such a value, the writer's and the escapes other writers
// use, is read differently by at least one of the three readers.
TEST(DotenvRefusal, NoFormOfARefusedValueIsReadAlikeByEveryReader) {
    for (const auto reader : everyDotenvReader) {
        QUORVEL_REQUIRE_DOTENV_READER(reader);
    }
    const auto escaped = [](const std::string& value, char quote) {
        std::string out(1, quote);
        for (const char c : value) {
            if (c == quote || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        return out + quote;
    };
    struct Candidate {
        std::string value;
        std::string written;
    };
    std::vector<Candidate> candidates;
    for (const auto& value : valuesNoFormKeeps())
        for (const std::string& written :
             {value, "'" + value + "'", "\"" + value + "\"", escaped(value, '"'), escaped(value, '\'')})
            candidates.push_back({value, written});
    const TemporaryDirectory dir;
    std::vector<std::filesystem::path> files;
    for (const auto& candidate : candidates)
        files.push_back(
            dir.write(std::to_string(files.size()) + ".env", "K=" + candidate.written + "\n" + tail));
    std::vector<std::vector<Values>> read;
    for (const auto reader : everyDotenvReader)
        read.push_back(readEach(reader, files));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        bool alike = true;
        for (const auto& byReader : read)
            alike = alike && readsAsWritten(byReader[i], {{"K", candidates[i].value}});
        EXPECT_FALSE(alike) << "every reader reads K=" << candidates[i].written << " as ["
                            << candidates[i].value << "]";
    }
}

} // namespace
