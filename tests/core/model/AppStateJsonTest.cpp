/*
 * Tests how the whole app state is written to JSON and read back through AppStateJson.
 * encodeAppState writes text in a compact or pretty layout, encode gives an nlohmann::json
 * document that tests inspect or damage, and decodeAppState reads text back, throwing
 * JsonDecodingError on any failure. Most tests start from the one populated state that fullState
 * builds, encode it, change the document and decode again, so each check rests on what that state
 * holds. The error tests also require that messages never contain the marker text "s3cr3t", which
 * is planted in values, member names and broken syntax.
 */
#include "core/model/AppStateJson.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace quorvel;
using nlohmann::json;

namespace {

// Fixed ids let tests look for their exact text in the encoded document; the dereference relies on
// parse succeeding for these literals.
const Uuid vaultId = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid variableId = *Uuid::parse("22222222-2222-4222-8222-222222222222");
// A whole-second time, so dates survive the round trip unchanged; FractionOfASecondDoesNotSurvive
// shows what happens to fractions.
const Date when = makeUtcDate(2026, 3, 4, 9, 5, 7);

// Two records of each kind: the first fills every optional member and the second leaves them out,
// so tests use index 0 for present members and index 1 for absent ones.
AppState fullState() {
    AppState state;
    state.vaults.push_back({vaultId,
                            "shop",
                            "/home/dev/shop",
                            ".env",
                            {{variableId, "API_TOKEN", "s3cr3t value", "project", when}},
                            when});
    // No dotenvFileName and no variables; this is the absent case checked as vaults[1].
    state.vaults.push_back({Uuid::random(), "blog", "/home/dev/blog", std::nullopt, {}, when});
    state.secrets.push_back(
        {variableId, "API_TOKEN", "s3cr3t value", "project", "ab12", std::string("manual"), when});
    // No source; secrets[1] checks that an absent source is left out of the document.
    state.secrets.push_back({Uuid::random(), "OTHER", "v", "local", "cd34", std::nullopt, when});
    state.projectSecretUses.push_back(
        {Uuid::random(), "/home/dev/shop", ".env", "API_TOKEN", variableId, when, when});
    // No secretID; this is the absent case for projectSecretUses[1].
    state.projectSecretUses.push_back(
        {Uuid::random(), "/home/dev/shop", ".env", "LOOSE", std::nullopt, when, when});
    // The error cases damage this event's type and details, and its type is written as
    // "failed_auth".
    state.auditEvents.push_back(
        {Uuid::random(), AuditEvent::EventType::failedAuth, when, "Failed", {{"reason", "x"}}});
    state.auditEvents.push_back({Uuid::random(), AuditEvent::EventType::vaultDeleted, when, "Gone", {}});
    return state;
}

// Returns the thrown message, or "(no error)" when decoding succeeds, so a test can assert failure
// by text. Only JsonDecodingError is caught, so any other exception fails the test.
std::string messageOf(std::string_view text) {
    try {
        AppStateJson::decodeAppState(text);
    } catch (const JsonDecodingError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(AppStateJson, EmptyObjectAndEmptyState) {
    // Missing lists decode as empty, and an empty state still writes all four lists, with members
    // in alphabetical order.
    EXPECT_EQ(AppStateJson::decodeAppState("{}"), AppState{});
    EXPECT_EQ(AppStateJson::encodeAppState(AppState{}, JsonLayout::compact),
              R"({"auditEvents":[],"projectSecretUses":[],"secrets":[],"vaults":[]})");
}

TEST(AppStateJson, RoundTripsByteExactly) {
    const AppState state = fullState();
    // Re-encoding what was read must give the same bytes in both layouts, which pins member order
    // and the form of dates and ids.
    for (auto layout : {JsonLayout::compact, JsonLayout::pretty}) {
        const std::string written = AppStateJson::encodeAppState(state, layout);
        const AppState read = AppStateJson::decodeAppState(written);
        EXPECT_EQ(read, state);
        EXPECT_EQ(AppStateJson::encodeAppState(read, layout), written);
    }
}

TEST(AppStateJson, OptionalMembersAreLeftOutNeverNull) {
    // encode returns a json object, so members can be probed directly; an absent optional must be
    // missing, not written as null.
    const auto document = AppStateJson::encode(fullState());
    EXPECT_FALSE(document["vaults"][1].contains("dotenvFileName"));
    EXPECT_EQ(document["vaults"][0]["dotenvFileName"], ".env");
    EXPECT_FALSE(document["secrets"][1].contains("source"));
    EXPECT_FALSE(document["projectSecretUses"][1].contains("secretID"));
    EXPECT_EQ(document["projectSecretUses"][0]["secretID"], variableId.toString());
    EXPECT_EQ(document["auditEvents"][0]["type"], "failed_auth");
    // Dates are written in UTC as whole-second ISO 8601 text with a Z suffix.
    EXPECT_EQ(document["vaults"][0]["updatedAt"], "2026-03-04T09:05:07Z");
}

TEST(AppStateJson, ToleratesMissingOrNullLists) {
    auto document = AppStateJson::encode(fullState());
    // A null list and a missing list both read as empty, and the other lists still decode fully.
    document["secrets"] = nullptr;
    document.erase("auditEvents");
    const AppState read = AppStateJson::decodeAppState(document.dump());
    EXPECT_TRUE(read.secrets.empty());
    EXPECT_TRUE(read.auditEvents.empty());
    EXPECT_EQ(read.vaults.size(), 2u);
    EXPECT_EQ(read.projectSecretUses.size(), 2u);
}

TEST(AppStateJson, NullOptionalsReadAsAbsentAndUnknownMembersAreDropped) {
    auto document = AppStateJson::encode(fullState());
    // An unknown member is added inside a record and at the top level; neither is kept when the
    // state is written again.
    document["vaults"][0]["dotenvFileName"] = nullptr;
    document["vaults"][0]["notes"] = "ignored";
    document["secrets"][0]["source"] = nullptr;
    document["extra"] = 1;
    const AppState read = AppStateJson::decodeAppState(document.dump());
    EXPECT_FALSE(read.vaults[0].dotenvFileName);
    EXPECT_FALSE(read.secrets[0].source);
    const std::string rewritten = AppStateJson::encodeAppState(read, JsonLayout::compact);
    EXPECT_EQ(rewritten.find("notes"), std::string::npos);
    EXPECT_EQ(rewritten.find("extra"), std::string::npos);
}

TEST(AppStateJson, LowerCaseUuidsReadAndAreWrittenUpperCase) {
    auto document = AppStateJson::encode(fullState());
    // Lower-case hex is accepted on reading, but writing uses upper case, so the round trip
    // changes the text.
    document["vaults"][0]["id"] = "11111111-1111-4111-8111-11111111abcd";
    const AppState read = AppStateJson::decodeAppState(document.dump());
    EXPECT_EQ(AppStateJson::encode(read)["vaults"][0]["id"], "11111111-1111-4111-8111-11111111ABCD");
}

TEST(AppStateJson, FractionOfASecondDoesNotSurvive) {
    AppState state = fullState();
    // 800000 microseconds past the second; writing keeps whole seconds, so the value read back is
    // 09:05:07 and the states no longer match.
    state.vaults[0].updatedAt = makeUtcDate(2026, 3, 4, 9, 5, 7, 800000);
    const AppState read =
        AppStateJson::decodeAppState(AppStateJson::encodeAppState(state, JsonLayout::compact));
    EXPECT_EQ(read.vaults[0].updatedAt, makeUtcDate(2026, 3, 4, 9, 5, 7));
    EXPECT_NE(read, state);
}

// Every damaged document fails whole, naming the member and never quoting a value.
TEST(AppStateJson, DamagedDocumentsFailNamingTheMember) {
    // Each case carries a label for failure output, a change to a freshly encoded document, and a
    // substring the message must contain.
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"scope missing", [](json& d) { d["vaults"][0]["variables"][0].erase("scope"); },
         "vaults[0].variables[0].scope is missing"},
        {"scope null", [](json& d) { d["vaults"][0]["variables"][0]["scope"] = nullptr; },
         "vaults[0].variables[0].scope is missing"},
        {"unknown type", [](json& d) { d["auditEvents"][0]["type"] = "IMPORT"; },
         "auditEvents[0].type is not a known event type"},
        {"bad uuid", [](json& d) { d["secrets"][0]["id"] = "s3cr3t value"; },
         "secrets[0].id is not a valid UUID"},
        {"bad date", [](json& d) { d["secrets"][0]["updatedAt"] = "s3cr3t value"; },
         "secrets[0].updatedAt is not an ISO 8601 date"},
        {"value not string", [](json& d) { d["secrets"][0]["value"] = 42; },
         "secrets[0].value must be a string"},
        {"list not array", [](json& d) { d["vaults"] = "s3cr3t value"; }, "vaults must be an array"},
        {"record not object", [](json& d) { d["vaults"][0] = "s3cr3t value"; },
         "vaults[0] must be an object"},
        // A member name inside details is text of the document: the message names the object only.
        {"details not strings", [](json& d) { d["auditEvents"][0]["details"]["s3cr3t name"] = 1; },
         "auditEvents[0].details must hold only strings"},
        {"details missing", [](json& d) { d["auditEvents"][0].erase("details"); },
         "auditEvents[0].details is missing"},
        {"top level array", [](json& d) { d = json::array({"s3cr3t value"}); }, "document must be an object"},
    };
    // A fresh document for each case keeps the changes from piling up; the marker check matters
    // most where the marker was planted as a value or member name.
    for (const auto& c : cases) {
        json document = AppStateJson::encode(fullState());
        c.damage(document);
        const std::string message = messageOf(document.dump());
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << c.what;
    }
}

// A number the library cannot hold fails as the core's error, naming where it is: the format's own member
// names, and any other member by its position.
TEST(AppStateJson, NumberOutOfRangeNamesItsPlaceOnly) {
    // Values like 1e999 cannot be held as a number, so reading fails at parsing. A member name the
    // format does not define is shown as "(member N)", counted from 1: "s3cr3t" is the second
    // member in both cases where it appears.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"vaults":[{"id":1e999}]})", "document.vaults[0].id is a number out of range."},
        {R"({"vaults":[],"s3cr3t":[1,{"x":2},-1e999]})", "document.(member 2)[2] is a number out of range."},
        {R"({"auditEvents":[{},{"details":{"a":"b","s3cr3t":1e400}}]})",
         "document.auditEvents[1].details.(member 2) is a number out of range."},
        {R"({"secrets":[[[0,[]],[5e500]]]})", "document.secrets[0][1][0] is a number out of range."},
        {"1e999", "document is a number out of range."},
    };
    // The full message is a fixed prefix followed by the place.
    for (const auto& [text, place] : cases)
        EXPECT_EQ(messageOf(text), "The stored document could not be read: " + place) << text;
}

TEST(AppStateJson, SyntaxErrorsAndInvalidUtf8NeverQuoteTheText) {
    // An unterminated string, a member name holding a byte that is not UTF-8, a bare word and
    // empty text: each must fail without echoing any of its input.
    for (const std::string& text :
         {std::string(R"({"secrets":[{"value":"s3cr3t value)"), std::string("{\"s3cr3t\xFF\":1}"),
          std::string("s3cr3t"), std::string()}) {
        const std::string message = messageOf(text);
        EXPECT_NE(message, "(no error)");
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
    }
}

TEST(AppStateJson, WritingTextThatIsNotUtf8NeverQuotesIt) {
    AppState state = fullState();
    // A value that is not UTF-8 makes writing fail, and encodeAppState also throws
    // JsonDecodingError. The message must show neither the text nor the offending byte in hex.
    state.secrets[0].value = "s3cr3t\xFF";
    try {
        AppStateJson::encodeAppState(state, JsonLayout::compact);
        // Reached only if encoding did not throw.
        FAIL();
    } catch (const JsonDecodingError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find("FF"), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
    }
}
