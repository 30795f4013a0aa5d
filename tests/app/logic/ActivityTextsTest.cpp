/*
 * Tests the text helpers behind the activity and grant views. It covers grant symbols, titles and
 * details built from an ApprovalSubject, the symbol and tint of each audit event type, the
 * newest-first cap on history, the cap on visible grants, and date lines formatted through ICU.
 * Each test builds its inputs in code and checks them against a table of expected results, so a
 * failing row names itself by its title or symbol. Dates come from makeUtcDate, so expected times
 * depend only on the time zone handed to DateText.
 */
#include "app/logic/ActivityTexts.hpp"

#include "app/logic/DateText.hpp"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

namespace quorvel {
namespace {

// Each case starts from a subject holding only a capability, with every optional field unset, so
// the cases below set exactly the fields they exercise.
ApprovalSubject subject(ApprovalCapability capability) {
    return ApprovalSubject(capability);
}

// A subject with no optional field gets lock.open and a plain capability title, and setting any
// field switches the symbol to scope. A requester turns the title into "for" plus its name. The
// detail joins keys, destination and command with a middle dot and skips absent parts. It is
// nullopt when none of them contribute, as for a vault alone.
TEST(ActivityTexts, GrantTitleDetailAndSymbol) {
    const Uuid vault = Uuid::random();
    struct Case {
        ApprovalSubject subject;
        std::string symbol;
        std::string title;
        std::optional<std::string> detail;
    };
    auto emptyKeys = subject(ApprovalCapability::writeSecrets);
    // An empty but present key set still makes the subject scoped, yet it adds nothing to the
    // detail, so the expected detail stays nullopt.
    emptyKeys.keySet = std::vector<std::string>{};
    auto botWithVault = subject(ApprovalCapability::readSecrets);
    botWithVault.vaultID = vault;
    botWithVault.requester = "deploy-bot";
    auto fileAndCommand = subject(ApprovalCapability::readSecrets);
    fileAndCommand.destination = ApprovalDestination::file("/tmp/app.env");
    fileAndCommand.command = "export";
    auto full = subject(ApprovalCapability::readSecrets);
    full.vaultID = vault;
    full.keySet = std::vector<std::string>{"API_KEY", "DB_URL"};
    full.destination = ApprovalDestination::file("/tmp/app.env");
    full.command = "export";
    auto toStdout = subject(ApprovalCapability::writeSecrets);
    toStdout.destination = ApprovalDestination::standardOutput();
    auto onlyVault = subject(ApprovalCapability::readSecrets);
    onlyVault.vaultID = vault;

    const std::vector<Case> cases = {
        {subject(ApprovalCapability::readSecrets), "lock.open", "Read approval", std::nullopt},
        {subject(ApprovalCapability::writeSecrets), "lock.open", "Write approval", std::nullopt},
        {emptyKeys, "scope", "Write scoped approval", std::nullopt},
        {botWithVault, "scope", "Read for deploy-bot", std::nullopt},
        {fileAndCommand, "scope", "Read scoped approval", "/tmp/app.env \u00B7 export"},
        {full, "scope", "Read scoped approval", "API_KEY, DB_URL \u00B7 /tmp/app.env \u00B7 export"},
        {toStdout, "scope", "Write scoped approval", "stdout"},
        {onlyVault, "scope", "Read scoped approval", std::nullopt},
    };
    // The title is streamed after the symbol and detail checks so a failing row can be told apart;
    // the title check prints both values itself.
    for (const auto& c : cases) {
        EXPECT_EQ(grantSymbol(c.subject), c.symbol) << c.title;
        EXPECT_EQ(approvalTitle(c.subject), c.title);
        EXPECT_EQ(approvalDetail(c.subject), c.detail) << c.title;
    }
}

// Eleven event types, each mapped to exactly one symbol and one tint; the symbol labels a failing
// tint check.
TEST(ActivityTexts, EverEventTypeHasItsSymbolAndTint) {
    using Type = AuditEvent::EventType;
    const std::vector<std::tuple<Type, std::string, ActivityTint>> table = {
        {Type::importSecrets, "arrow.down.to.line", ActivityTint::green},
        {Type::exportSecrets, "arrow.up.to.line", ActivityTint::accent},
        {Type::scan, "doc.text.magnifyingglass", ActivityTint::accent},
        {Type::approval, "checkmark.shield", ActivityTint::green},
        {Type::revoke, "xmark.shield", ActivityTint::red},
        {Type::failedAuth, "exclamationmark.triangle", ActivityTint::red},
        {Type::vaultCreated, "folder.badge.plus", ActivityTint::green},
        {Type::vaultRenamed, "pencil", ActivityTint::accent},
        {Type::vaultDeleted, "trash", ActivityTint::red},
        {Type::secretUpdated, "key.fill", ActivityTint::green},
        {Type::secretDeleted, "key.slash", ActivityTint::red},
    };
    for (const auto& [type, symbol, tint] : table) {
        EXPECT_EQ(auditSymbol(type), symbol);
        EXPECT_EQ(auditTint(type), tint) << symbol;
    }
}

// Twenty events use minute i % 10, so each minute from 0 to 9 occurs twice: first as event i, then
// as event i+10. historyOrder must keep the eight newest, sort them by time in descending order,
// and keep stored order among equal times.
TEST(ActivityTexts, HistoryIsNewestFirstStableAndLimited) {
    std::vector<AuditEvent> events;
    for (int i = 0; i < 20; ++i)
        events.push_back({Uuid::random(),
                          AuditEvent::EventType::scan,
                          makeUtcDate(2025, 1, 1, 0, i % 10),
                          "event " + std::to_string(i),
                          {}});
    const auto before = events;
    const auto newest = historyOrder(events);
    ASSERT_EQ(newest.size(), 8u);
    // Minutes 9, 9, 8, 8, 7, 7, 6, 6; equal times in their stored order.
    const std::vector<std::string> expected = {"event 9", "event 19", "event 8", "event 18",
                                               "event 7", "event 17", "event 6", "event 16"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(newest[i].summary, expected[i]);
    // The input vector is unchanged, so historyOrder does not sort the caller's events in place.
    EXPECT_EQ(events, before);
    EXPECT_EQ(historyOrder({}).size(), 0u);
    // With fewer than eight events all of them come back: three in, three out.
    EXPECT_EQ(historyOrder(std::vector<AuditEvent>(events.begin(), events.begin() + 3)).size(), 3u);
}

// Six grants whose expiries are an hour apart. visibleGrants keeps the first four in their given
// order, and the fourth still carries grants[3]'s expiry.
TEST(ActivityTexts, OnlyTheFirstFourGrants) {
    std::vector<AuthorizationGrant> grants;
    for (int i = 0; i < 6; ++i)
        grants.emplace_back(ApprovalCapability::readSecrets, makeUtcDate(2025, 1, 1),
                            makeUtcDate(2025, 1, 2, i));
    const auto shown = visibleGrants(grants);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3].expiresAt, grants[3].expiresAt);
    EXPECT_EQ(visibleGrants({}).size(), 0u);
}

// Replaces each U+202F, three bytes in UTF-8, with a plain space so expectations can use ordinary
// spaces; the search restarts from the start after each replacement.
std::string withPlainSpaces(std::string text) {
    // ICU writes U+202F before the day period.
    for (auto at = text.find("\u202F"); at != std::string::npos; at = text.find("\u202F"))
        text.replace(at, 3, " ");
    return text;
}

// In en_US at UTC, expiryLine prints only the time, even years ahead, while eventDate prints an
// abbreviated date and a time without seconds. The Berlin case shows the zone is applied: 15:45
// UTC in January reads 16:45 there in 24-hour form, while the Expires prefix stays English.
TEST(DateText, ExpiryShowsTheTimeOnlyAndEventsTheAbbreviatedDate) {
    const DateText dates(icu::Locale("en_US"),
                         std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")));
    // A later day still shows only its time.
    EXPECT_EQ(withPlainSpaces(dates.expiryLine(makeUtcDate(2031, 7, 9, 15, 45))), "Expires 3:45 PM");
    EXPECT_EQ(withPlainSpaces(dates.eventDate(makeUtcDate(2025, 1, 5, 15, 45, 30))), "Jan 5, 2025, 3:45 PM");

    const DateText berlin(icu::Locale("de_DE"),
                          std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("Europe/Berlin")));
    // No U+202F stripping is needed here, since this 24-hour format has no day period.
    EXPECT_EQ(berlin.expiryLine(makeUtcDate(2025, 1, 5, 15, 45)), "Expires 16:45");
}

} // namespace
} // namespace quorvel
