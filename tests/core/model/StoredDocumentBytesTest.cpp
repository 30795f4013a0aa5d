// The documents the stores write must stay byte for byte what earlier versions wrote: a keyring item, a
// metadata file or a grant list written by one version is read, compared and rewritten by the next.
#include "core/model/AppStateJson.hpp"
#include "core/model/ApprovalJson.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using namespace quorvel;

namespace {

Uuid id(char digit) {
    return *Uuid::parse(std::string(8, digit) + "-" + std::string(4, digit) + "-4" + std::string(3, digit) +
                        "-8" + std::string(3, digit) + "-" + std::string(12, digit));
}

// Every record type, optional members present and absent, empty lists and maps, text that needs escaping,
// text in both Unicode forms and beyond the BMP, dates before 1970 and with a fraction of a second.
AppState fixedState() {
    using namespace std::string_literals;
    const std::string oddValue = "\U0001F511 \u2028 \x01\x1F\x7F \r\b\f \0!"s;
    const Date when = makeUtcDate(2026, 3, 4, 9, 5, 7, 800000);
    const Date early = makeUtcDate(1969, 12, 31, 23, 59, 59, 500000);
    AppState state;
    state.vaults.push_back({id('1'),
                            "Caf\u00E9 \"shop\"",
                            "/home/dev/cafe\u0301",
                            ".env.local",
                            {{id('2'), "API_TOKEN", "s3cr3t\\value\twith\nbreaks", "project", when},
                             {id('3'), "EMOJI", oddValue, "local", early}},
                            when});
    state.vaults.push_back({id('4'), "", "/home/dev/empty", std::nullopt, {}, early});
    state.secrets.push_back({id('2'), "API_TOKEN", "s3cr3t\\value\twith\nbreaks", "project", "aa00ff",
                             std::string("manual"), when});
    state.secrets.push_back({id('3'), "EMOJI", oddValue, "local", "bb11", std::nullopt, early});
    state.projectSecretUses.push_back(
        {id('5'), "/home/dev/cafe\u0301", ".env.local", "API_TOKEN", id('2'), early, when});
    state.projectSecretUses.push_back(
        {id('6'), "/home/dev/empty", ".env", "LOOSE", std::nullopt, when, when});
    state.auditEvents.push_back(
        {id('7'),
         AuditEvent::EventType::secretUpdated,
         when,
         "Updated API_TOKEN / caf\u00E9",
         {{"key", "API_TOKEN"}, {"path", "/home/dev/cafe\u0301/.env"}, {"\u00E9", "\""}}});
    state.auditEvents.push_back({id('8'), AuditEvent::EventType::failedAuth, early, "Failed", {}});
    return state;
}

std::vector<AuthorizationGrant> fixedGrants() {
    const Date approved = makeUtcDate(2026, 5, 6, 7, 8, 9);
    const Date expires = makeUtcDate(2026, 5, 6, 8, 8, 9, 250000);
    ApprovalSubject scoped(ApprovalCapability::readSecrets, id('9'), std::vector<std::string>{"B", "A\u0301"},
                           ApprovalDestination::file("/tmp/caf\u00E9 \"out\".env"), std::string("ci bot"),
                           std::string("export"));
    ApprovalSubject stored(ApprovalCapability::writeSecrets);
    stored.keySet = std::vector<std::string>{}; // an empty list, kept as stored
    stored.destination = ApprovalDestination::standardOutput();
    return {AuthorizationGrant(scoped, approved, expires), AuthorizationGrant(stored, approved, expires),
            AuthorizationGrant(ApprovalSubject(ApprovalCapability::readSecrets, std::nullopt, std::nullopt,
                                               ApprovalDestination::clipboard()),
                               approved, expires),
            AuthorizationGrant(ApprovalSubject(ApprovalCapability::readSecrets, std::nullopt, std::nullopt,
                                               ApprovalDestination::app()),
                               approved, expires),
            AuthorizationGrant(ApprovalCapability::readSecrets, approved, expires)};
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(QUORVEL_MODEL_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The layouts the stores use: the keyring item and the metadata file are compact, the plain-file stores
// pretty.
TEST(StoredDocumentBytes, StateDocumentsAreWrittenAsBefore) {
    const AppState state = fixedState();
    EXPECT_EQ(AppStateJson::encodeAppState(state, JsonLayout::compact), fixture("state-compact.json"));
    EXPECT_EQ(AppStateJson::encodeAppState(state, JsonLayout::pretty), fixture("state-pretty.json"));
    EXPECT_EQ(AppStateJson::encodeAppState(state.redactedForMetadata(), JsonLayout::compact),
              fixture("metadata-compact.json"));
    // The metadata file is written from the full state without a redacted copy, to the same bytes.
    EXPECT_EQ(AppStateJson::encodeMetadata(state, JsonLayout::compact), fixture("metadata-compact.json"));
    EXPECT_EQ(AppStateJson::encodeMetadata(state, JsonLayout::pretty),
              AppStateJson::encodeAppState(state.redactedForMetadata(), JsonLayout::pretty));
    EXPECT_EQ(AppStateJson::encodeAppState(AppState{}, JsonLayout::pretty), fixture("empty-pretty.json"));
}

TEST(StoredDocumentBytes, GrantListsAreWrittenAsBefore) {
    const auto grants = fixedGrants();
    EXPECT_EQ(ApprovalJson::encodeGrants(grants, JsonLayout::compact), fixture("grants-compact.json"));
    EXPECT_EQ(ApprovalJson::encodeGrants(grants, JsonLayout::pretty), fixture("grants-pretty.json"));
}

// The state is written by the codec's own writer; the library writing the same tree is the reference, for
// texts the fixture cannot list one by one.
TEST(StoredDocumentBytes, StateWriterMatchesTheLibrary) {
    using namespace std::string_literals;
    std::string everyByte;
    for (int c = 1; c < 0x80; ++c)
        everyByte.push_back(static_cast<char>(c));
    AppState state = fixedState();
    state.auditEvents[0].details = {{"quote \" and \\ in a name", "v"},
                                    {"line\nbreak\x01\x7F", everyByte},
                                    {"\0nul"s, "\0"s},
                                    {"\U0001F511", "\u2028\u2029"},
                                    {"", ""}};
    state.vaults[0].variables[0].value = everyByte;
    state.secrets[0].source = "\xEF\xBB\xBF/with mark";
    // The writer passes over plain text several bytes at a time: each byte that needs care is placed at every
    // offset of a block and at the very end.
    for (const std::string special : {"\"", "\\", "\n", "\x1F", "\x7F", " ", "\xC3\xA9", "\u2028"})
        for (std::size_t offset = 0; offset <= 17; ++offset)
            state.vaults[0].variables.push_back(
                {id('9'), "K", std::string(offset, 'a') + special + std::string(17 - offset, 'b'), "p",
                 state.vaults[0].updatedAt});
    for (const auto layout : {JsonLayout::compact, JsonLayout::pretty}) {
        EXPECT_EQ(AppStateJson::encodeAppState(state, layout),
                  writeJsonDocument(AppStateJson::encode(state), layout));
        EXPECT_EQ(AppStateJson::decodeAppState(AppStateJson::encodeAppState(state, layout)),
                  AppStateJson::decodeAppState(writeJsonDocument(AppStateJson::encode(state), layout)));
    }
}

// Text that is not UTF-8 fails the write whole, wherever it stands, a member name included.
TEST(StoredDocumentBytes, TextThatIsNotUtf8FailsTheWrite) {
    const std::string bad = "caf\xE9";
    const std::vector<std::function<void(AppState&)>> damages = {
        [&](AppState& s) { s.vaults[0].name = bad; },
        [&](AppState& s) { s.vaults[0].variables[1].key = bad; },
        [&](AppState& s) { s.auditEvents[0].details[bad] = "v"; },
        [&](AppState& s) { s.projectSecretUses[1].dotenvFileName = "\xED\xA0\x80"; }, // a lone surrogate
        [&](AppState& s) { s.secrets[1].value = "\xF0\x9F\x94"; },                    // cut short
    };
    for (std::size_t i = 0; i < damages.size(); ++i) {
        AppState state = fixedState();
        damages[i](state);
        for (const auto layout : {JsonLayout::compact, JsonLayout::pretty})
            EXPECT_THROW(AppStateJson::encodeAppState(state, layout), JsonDecodingError) << i;
    }
}
