/*
 * Tests the approval model and its JSON form through ApprovalJson. It covers capabilities and
 * their stored texts, destinations, subjects that narrow a capability by vault, keys, destination,
 * requester and command, and grants that pair a subject with approval and expiry dates. Building
 * an ApprovalSubject normalises its inputs, while decoding keeps stored values as written, so a
 * decoded subject can differ from one built from the same values. A grant's id joins the subject's
 * members and the expiry seconds with "::", writing "*" for each absent member. Texts compare by
 * canonical Unicode equivalence, and decode errors name the member's place but never its value.
 */
#include "core/model/ApprovalJson.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace quorvel;
using nlohmann::json;

namespace {

// Written in upper case; DecodingDoesNotNormalise stores it in lower case to show that parsing
// ignores case.
const Uuid vaultId = *Uuid::parse("0A1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F");
// Whole seconds, so dates compare equal after a round trip.
const Date whole = makeUtcDate(2026, 5, 6, 7, 8, 9);

// Returns the JsonDecodingError message from decodeGrants, or "(no error)" when the text decodes.
std::string decodeError(std::string_view text) {
    try {
        ApprovalJson::decodeGrants(text);
    } catch (const JsonDecodingError& error) {
        return error.what();
    }
    return "(no error)";
}

// Wraps a subject's JSON text in a one-grant list with valid dates, so a test varies only the
// subject.
std::string grantText(const std::string& subject) {
    return R"([{"approvedAt":"2026-05-06T07:08:09Z","expiresAt":"2026-05-06T08:08:09Z","subject":)" +
           subject + "}]";
}

} // namespace

TEST(ApprovalCapability, TextsAndCases) {
    // Stored texts are short forms, not enumerator names, and matching is exact: wrong case and
    // the enumerator spelling are both rejected.
    EXPECT_EQ(storedText(ApprovalCapability::readSecrets), "read");
    EXPECT_EQ(storedText(ApprovalCapability::writeSecrets), "write");
    // allApprovalCapabilities lists read before write.
    EXPECT_EQ(allApprovalCapabilities[0], ApprovalCapability::readSecrets);
    EXPECT_EQ(allApprovalCapabilities[1], ApprovalCapability::writeSecrets);
    EXPECT_EQ(approvalCapabilityFromStoredText("write"), ApprovalCapability::writeSecrets);
    EXPECT_FALSE(approvalCapabilityFromStoredText("Read"));
    EXPECT_FALSE(approvalCapabilityFromStoredText("readSecrets"));
}

TEST(ApprovalDestination, JsonForm) {
    // Each kind writes only "kind"; a file also writes its path as "value", keeping the leading
    // space.
    EXPECT_EQ(ApprovalJson::encode(ApprovalDestination::standardOutput()),
              json::parse(R"({"kind":"stdout"})"));
    EXPECT_EQ(ApprovalJson::encode(ApprovalDestination::clipboard()), json::parse(R"({"kind":"clipboard"})"));
    EXPECT_EQ(ApprovalJson::encode(ApprovalDestination::app()), json::parse(R"({"kind":"app"})"));
    EXPECT_EQ(ApprovalJson::encode(ApprovalDestination::file(" ~/out.env")),
              json::parse(R"({"kind":"file","value":" ~/out.env"})"));

    // Parses the text and decodes one destination through a JsonReader over the parsed document.
    const auto decode = [](const char* text) {
        const json document = json::parse(text);
        return ApprovalJson::decodeApprovalDestination(JsonReader(document));
    };
    EXPECT_EQ(decode(R"({"kind":"file","value":"/tmp/x"})"), ApprovalDestination::file("/tmp/x"));
    // A "value" beside another kind is ignored.
    EXPECT_EQ(decode(R"({"value":"/tmp/x","kind":"stdout"})"), ApprovalDestination::standardOutput());
    // A file kind without a value, an unknown kind and a missing kind all throw.
    EXPECT_THROW(decode(R"({"kind":"file"})"), JsonDecodingError);
    EXPECT_THROW(decode(R"({"kind":"printer"})"), JsonDecodingError);
    EXPECT_THROW(decode(R"({"value":"x"})"), JsonDecodingError);
}

TEST(ApprovalDestination, Equality) {
    EXPECT_EQ(ApprovalDestination::file("/a"), ApprovalDestination::file("/a"));
    EXPECT_NE(ApprovalDestination::file("/a"), ApprovalDestination::file("/b"));
    // An empty path still makes a file destination, which is not equal to stdout.
    EXPECT_NE(ApprovalDestination::file(""), ApprovalDestination::standardOutput());
    EXPECT_NE(ApprovalDestination::clipboard(), ApprovalDestination::app());
    // Canonically equivalent paths are equal: "é" composed and decomposed.
    EXPECT_EQ(ApprovalDestination::file("/caf\xC3\xA9"), ApprovalDestination::file("/cafe\xCC\x81"));
}

TEST(ApprovalSubject, BareCapabilityIsUnscoped) {
    // Built from a capability alone, every narrowing member is absent, and encode writes only the
    // capability.
    const ApprovalSubject subject(ApprovalCapability::readSecrets);
    EXPECT_FALSE(subject.isScoped());
    EXPECT_FALSE(subject.vaultID || subject.keySet || subject.destination || subject.requester ||
                 subject.command);
    EXPECT_EQ(ApprovalJson::encode(subject), json::parse(R"({"capability":"read"})"));
}

TEST(ApprovalSubject, KeySetIsDistinctAndSorted) {
    // The constructor drops the repeated "B" and sorts the keys.
    const ApprovalSubject subject(ApprovalCapability::readSecrets, vaultId,
                                  std::vector<std::string>{"B", "A", "B"});
    EXPECT_EQ(subject.keySet, (std::vector<std::string>{"A", "B"}));

    // Canonically equivalent keys count as one; code-point order otherwise ("Z" before "a").
    const ApprovalSubject unicode(ApprovalCapability::readSecrets, std::nullopt,
                                  std::vector<std::string>{"a", "caf\xC3\xA9", "Z", "cafe\xCC\x81"});
    ASSERT_TRUE(unicode.keySet);
    // The composed and decomposed café collapse into one key, leaving three in all. Which of the
    // two forms is kept is not checked.
    ASSERT_EQ(unicode.keySet->size(), 3u);
    EXPECT_EQ((*unicode.keySet)[0], "Z");
    EXPECT_EQ((*unicode.keySet)[1], "a");
}

TEST(ApprovalSubject, EmptyKeySetStaysAndIsScoped) {
    const ApprovalSubject subject(ApprovalCapability::readSecrets, std::nullopt, std::vector<std::string>{});
    ASSERT_TRUE(subject.keySet);
    EXPECT_TRUE(subject.keySet->empty());
    // An empty key set is kept rather than made absent, so it scopes the subject and makes it
    // differ from a bare one.
    EXPECT_TRUE(subject.isScoped());
    EXPECT_NE(subject, ApprovalSubject(ApprovalCapability::readSecrets));
    const AuthorizationGrant grant(subject, whole, whole);
    // In the id an absent member is "*" but the empty key set is an empty field, giving "::::"
    // after the vault field. The last field is the expiry in seconds since 1970.
    EXPECT_EQ(grant.id(), "read::*::::*::*::*::" + secondsSince1970Text(whole));
}

TEST(ApprovalSubject, RequesterAndCommandAreTrimmedOrDropped) {
    const ApprovalSubject subject(ApprovalCapability::writeSecrets, std::nullopt, std::nullopt, std::nullopt,
                                  std::string("  deploy-bot \n"), std::string(" \t\n"));
    EXPECT_EQ(subject.requester, "deploy-bot");
    EXPECT_FALSE(subject.command);
    const ApprovalSubject blank(ApprovalCapability::readSecrets, std::nullopt, std::nullopt, std::nullopt,
                                std::string("   "));
    EXPECT_FALSE(blank.requester);
    EXPECT_FALSE(blank.isScoped());
    // The first 21 characters are the capability and five "*" fields, so a dropped requester is
    // written as "*" like any other absent member.
    EXPECT_EQ(AuthorizationGrant(blank, whole, whole).id().substr(0, 21), "read::*::*::*::*::*::");
    // Paths are kept exactly.
    const ApprovalSubject file(ApprovalCapability::readSecrets, std::nullopt, std::nullopt,
                               ApprovalDestination::file(" ~/x "));
    EXPECT_EQ(file.destination->path, " ~/x ");
}

TEST(ApprovalSubject, EqualityIsFieldByFieldAndOrdered) {
    ApprovalSubject a(ApprovalCapability::readSecrets, vaultId, std::vector<std::string>{"A", "B"});
    ApprovalSubject b = a;
    EXPECT_EQ(a, b);
    // Keys assigned directly are not re-sorted, because normalising happens only in the
    // constructor, so this order makes the subjects differ.
    b.keySet = std::vector<std::string>{"B", "A"};
    EXPECT_NE(a, b);
    b = a;
    b.capability = ApprovalCapability::writeSecrets;
    EXPECT_NE(a, b);
    b = a;
    b.vaultID.reset();
    EXPECT_NE(a, b);
    b = a;
    b.command = "export";
    EXPECT_NE(a, b);
    b = a;
    b.destination = ApprovalDestination::standardOutput();
    EXPECT_NE(a, b);
    // Keys compare by canonical equivalence, like every text.
    a.keySet = std::vector<std::string>{"CAF\xC3\x89", "Z"};
    b = a;
    b.keySet = std::vector<std::string>{"CAFE\xCC\x81", "Z"};
    EXPECT_EQ(a, b);
    b.keySet = std::vector<std::string>{"CAFE", "Z"};
    EXPECT_NE(a, b);
}

TEST(ApprovalSubject, DecodingDoesNotNormalise) {
    // Repeated, unsorted keys, a padded requester, an empty command and a lower-case vault id,
    // none of which the constructor would leave as they are.
    const std::string text = grantText(
        R"({"capability":"read","keySet":["B","A","B"],"requester":"  bot ","command":"","vaultID":"0a1b2c3d-4e5f-4061-8273-9a8b7c6d5e4f"})");
    const auto grants = ApprovalJson::decodeGrants(text);
    ASSERT_EQ(grants.size(), 1u);
    const ApprovalSubject& subject = grants[0].subject;
    EXPECT_EQ(subject.keySet, (std::vector<std::string>{"B", "A", "B"}));
    EXPECT_EQ(subject.requester, "  bot ");
    EXPECT_EQ(subject.command, "");
    // The lower-case id still equals vaultId, because ids compare by value.
    EXPECT_EQ(subject.vaultID, vaultId);
    // A subject built from the same values normalises them, so it differs from the decoded one.
    EXPECT_NE(subject, ApprovalSubject(ApprovalCapability::readSecrets, vaultId,
                                       std::vector<std::string>{"B", "A", "B"}, std::nullopt,
                                       std::string("  bot "), std::string("")));
}

TEST(AuthorizationGrant, JsonRoundTripAndAbsentMembersLeftOut) {
    // Every optional member is set, so the compact text shows all of them.
    const ApprovalSubject subject(ApprovalCapability::writeSecrets, vaultId, std::vector<std::string>{"K"},
                                  ApprovalDestination::file("/srv/app/.env"), std::string("ci"),
                                  std::string("export"));
    const std::vector<AuthorizationGrant> grants{
        {subject, whole, whole + std::chrono::hours(1)},
        {ApprovalCapability::readSecrets, whole, whole + std::chrono::minutes(5)}};
    const std::string compact = ApprovalJson::encodeGrants(grants, JsonLayout::compact);
    // Grant members and subject members are written in alphabetical order, and the bare read grant
    // writes only its capability.
    EXPECT_EQ(
        compact,
        R"([{"approvedAt":"2026-05-06T07:08:09Z","expiresAt":"2026-05-06T08:08:09Z","subject":{"capability":"write","command":"export","destination":{"kind":"file","value":"/srv/app/.env"},"keySet":["K"],"requester":"ci","vaultID":"0A1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F"}},)"
        R"({"approvedAt":"2026-05-06T07:08:09Z","expiresAt":"2026-05-06T07:13:09Z","subject":{"capability":"read"}}])");
    EXPECT_EQ(ApprovalJson::decodeGrants(compact), grants);
    EXPECT_EQ(ApprovalJson::decodeGrants(ApprovalJson::encodeGrants(grants, JsonLayout::pretty)), grants);
    // An empty list writes "[]" even in the pretty layout.
    EXPECT_EQ(ApprovalJson::encodeGrants({}, JsonLayout::pretty), "[]");
    EXPECT_TRUE(ApprovalJson::decodeGrants("[]").empty());
}

TEST(AuthorizationGrant, RequestJson) {
    // ttl is written as a plain number and keeps its fraction.
    EXPECT_EQ(ApprovalJson::encode(ApprovalRequest{ApprovalSubject(ApprovalCapability::readSecrets), 90.5}),
              json::parse(R"({"subject":{"capability":"read"},"ttl":90.5})"));
}

TEST(AuthorizationGrant, DatesKeepWholeSecondsOnly) {
    // Approval is 700 ms and expiry 250 ms past the whole second. Both are cut to whole seconds
    // when written, not rounded, so the id's expiry ends in ".0".
    const AuthorizationGrant grant(ApprovalCapability::readSecrets, whole + std::chrono::milliseconds(700),
                                   whole + std::chrono::milliseconds(250));
    const auto read = ApprovalJson::decodeGrants(ApprovalJson::encodeGrants({grant}, JsonLayout::compact));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].approvedAt, whole);
    EXPECT_EQ(read[0].expiresAt, whole);
    EXPECT_TRUE(read[0].id().ends_with(".0"));
}

TEST(AuthorizationGrant, Identity) {
    const ApprovalSubject subject(ApprovalCapability::readSecrets, vaultId,
                                  std::vector<std::string>{"DB_URL", "API_KEY"},
                                  ApprovalDestination::standardOutput(), std::nullopt, std::string("export"));
    // makeUtcDate(2026, 1, 1) is 1767225600 seconds since 1970, as ExpirySecondsText also checks.
    const Date expiry = makeUtcDate(2026, 1, 1);
    const AuthorizationGrant grant(subject, whole, expiry);
    // Field order is capability, vault, keys, destination, requester, command and expiry. The keys
    // were given as DB_URL then API_KEY but appear sorted, joined by a comma.
    EXPECT_EQ(grant.id(), "read::0A1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F::API_KEY,DB_URL::stdout::*::export::"
                          "1767225600.0");
    // approvedAt plays no part.
    EXPECT_EQ(AuthorizationGrant(subject, expiry, expiry).id(), grant.id());
    EXPECT_EQ(AuthorizationGrant(ApprovalCapability::writeSecrets, whole, expiry).id(),
              "write::*::*::*::*::*::1767225600.0");
    ApprovalSubject file = subject;
    // A file destination appears in the id as "file:" followed by its path.
    file.destination = ApprovalDestination::file("/tmp/out.env");
    file.requester = "me";
    EXPECT_EQ(AuthorizationGrant(file, whole, expiry).id(),
              "read::0A1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F::API_KEY,DB_URL::file:/tmp/out.env::me::export::"
              "1767225600.0");
    EXPECT_EQ(grant.capability(), ApprovalCapability::readSecrets);
}

TEST(AuthorizationGrant, ExpirySecondsText) {
    // The seconds always carry a fraction: ".0" for whole seconds, otherwise as many digits as
    // needed down to a microsecond. Times before 1970 come out negative.
    EXPECT_EQ(secondsSince1970Text(makeUtcDate(1970, 1, 1)), "0.0");
    EXPECT_EQ(secondsSince1970Text(makeUtcDate(2026, 1, 1) + std::chrono::milliseconds(250)),
              "1767225600.25");
    EXPECT_EQ(secondsSince1970Text(makeUtcDate(2026, 1, 1, 0, 0, 0, 1)), "1767225600.000001");
    EXPECT_EQ(secondsSince1970Text(makeUtcDate(1969, 12, 31, 23, 59, 59)), "-1.0");
    EXPECT_EQ(secondsSince1970Text(makeUtcDate(9999, 12, 31, 23, 59, 59)), "253402300799.0");
}

TEST(AuthorizationGrant, ValidityIsStrictlyBeforeExpiry) {
    // Valid only while the time checked is before expiresAt: 9 seconds in is valid, but exactly 10
    // seconds is not.
    const AuthorizationGrant grant(ApprovalCapability::readSecrets, whole, whole + std::chrono::seconds(10));
    EXPECT_TRUE(grant.isValid(whole + std::chrono::seconds(9)));
    EXPECT_FALSE(grant.isValid(whole + std::chrono::seconds(10)));
    EXPECT_FALSE(grant.isValid(whole + std::chrono::seconds(11)));
    // approvedAt plays no part: a grant approved "later" than the check is still valid.
    EXPECT_TRUE(AuthorizationGrant(ApprovalCapability::readSecrets, whole + std::chrono::hours(5),
                                   whole + std::chrono::hours(6))
                    .isValid(whole));
}

TEST(ApprovalJson, DamagedGrantListNamesTheMemberNeverTheValue) {
    // Each damaged text must fail with a message naming the member, and the marker planted as a
    // value, member name or kind must not appear.
    const auto expectError = [](const std::string& text, const std::string& member) {
        const std::string message = decodeError(text);
        EXPECT_NE(message.find(member), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
    };
    expectError(R"({"subject":"s3cr3t"})", "document must be an array");
    expectError(R"([{"approvedAt":"2026-05-06T07:08:09Z","expiresAt":"2026-05-06T08:08:09Z"}])",
                "document[0].subject is missing");
    expectError(R"([{"subject":{"capability":"read"},"expiresAt":"2026-05-06T08:08:09Z"}])",
                "document[0].approvedAt is missing");
    expectError(R"([{"subject":{"capability":"read"},"approvedAt":"2026-05-06T08:08:09Z"}])",
                "document[0].expiresAt is missing");
    expectError(
        R"([{"subject":{"capability":"read"},"approvedAt":"s3cr3t","expiresAt":"2026-05-06T08:08:09Z"}])",
        "document[0].approvedAt is not an ISO 8601 date");
    expectError(grantText(R"({"keySet":["s3cr3t"]})"), "document[0].subject.capability is missing");
    expectError(grantText(R"({"capability":"s3cr3t"})"),
                "document[0].subject.capability is not a known capability");
    expectError(grantText(R"({"capability":"read","destination":{"kind":"s3cr3t"}})"),
                "document[0].subject.destination.kind is not a known destination kind");
    expectError(grantText(R"({"capability":"read","destination":{"kind":"file"}})"),
                "document[0].subject.destination.value is missing");
    expectError(grantText(R"({"capability":"read","keySet":["A",7]})"),
                "document[0].subject.keySet[1] must be a string");
    expectError(grantText(R"({"capability":"read","vaultID":"s3cr3t"})"),
                "document[0].subject.vaultID is not a valid UUID");
    // Broken syntax is reported as not valid JSON, without quoting the text.
    expectError("[{\"subject\": s3cr3t", "not valid JSON");
    // The unknown member is named only by its position, the second in the subject.
    expectError(grantText(R"({"capability":"read","s3cr3t":[1e999]})"),
                "document[0].subject.(member 2)[0] is a number out of range");
    // One damaged grant fails the whole list.
    std::string oneGoodOneBad = grantText(R"({"capability":"read"})");
    // Removes the closing bracket so a second, empty grant can be appended. The error then names
    // index 1, and the valid first grant is not returned.
    oneGoodOneBad.pop_back();
    expectError(oneGoodOneBad + ",{}]", "document[1].subject is missing");
}

TEST(ApprovalJson, UnknownMembersAreIgnored) {
    // The unknown member is skipped, and the subject equals a bare read subject.
    const auto grants = ApprovalJson::decodeGrants(grantText(R"({"capability":"read","extra":1})"));
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].subject, ApprovalSubject(ApprovalCapability::readSecrets));
}
