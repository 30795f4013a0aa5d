/*
 * Tests grant storage through an in-memory store. The store exposes its stored list, which is
 * absent until the first write, along with load and save counters and injectable load and save
 * errors. Validity means an expiry strictly after the check moment. Matching compares subjects
 * exactly, with write covering read, no wildcards between scoped and unscoped, key order
 * significant and keys compared by canonical equivalence. Approve replaces the grant for the same
 * subject and drops expired ones. The time to live and text fields are checked before the store is
 * read, and store errors pass through unchanged.
 */
#include "core/model/ApprovalJson.hpp"
#include "core/model/QuorvelError.hpp"
#include "support/ApprovalFixtures.hpp"
#include "support/InMemoryAuthorizationGrantStore.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace quorvel;
using quorvel::testing::InMemoryAuthorizationGrantStore;
using std::chrono::seconds;

namespace {

const Uuid& vault = quorvel::testing::approvalVault;
const Date now = quorvel::testing::approvalMoment;
using quorvel::testing::exportSubject;

// Every test grant is approved 60 seconds before now; only its expiry varies.
AuthorizationGrant grant(ApprovalSubject subject, Date expiresAt) {
    return AuthorizationGrant(std::move(subject), now - seconds(60), expiresAt);
}

// Passes only if the operation throws a QuorvelError of kind invalidRequest with exactly this
// message. Any other exception type escapes and fails the test.
void expectInvalidRequest(const std::function<void()>& operation, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "accepted; expected: " << message;
    } catch (const QuorvelError& error) {
        EXPECT_EQ(error.kind(), QuorvelError::Kind::invalidRequest);
        EXPECT_EQ(error.what(), message);
    }
}

} // namespace

// The grants expiring at now and at now minus one second are dropped; the two left keep their
// stored order.
TEST(AuthorizationGrantStoring, ValidGrantsKeepStoredOrderAndDropExpiryAtTheMoment) {
    const ApprovalSubject read(ApprovalCapability::readSecrets);
    InMemoryAuthorizationGrantStore store(
        {grant(read, now + seconds(5)), grant(read, now), grant(read, now - seconds(1)),
         grant(exportSubject(ApprovalCapability::writeSecrets), now + seconds(1))});
    const auto valid = store.validGrants(now);
    ASSERT_EQ(valid.size(), 2u);
    EXPECT_EQ(valid[0].expiresAt, now + seconds(5));
    EXPECT_EQ(valid[1].capability(), ApprovalCapability::writeSecrets);
    // Reading writes nothing back.
    EXPECT_EQ(store.saveCount, 0);
    EXPECT_EQ(store.stored->size(), 4u);
}

// Both overloads of hasValidGrant answer false when nothing was ever stored.
TEST(AuthorizationGrantStoring, EmptyStoreHasNoGrant) {
    InMemoryAuthorizationGrantStore store;
    EXPECT_TRUE(store.validGrants(now).empty());
    EXPECT_FALSE(store.hasValidGrant(ApprovalSubject(ApprovalCapability::readSecrets), now));
    EXPECT_FALSE(store.hasValidGrant(ApprovalCapability::readSecrets, now));
}

// The expiry must be strictly later than the moment of the check.
TEST(AuthorizationGrantStoring, ExactSubjectMatches) {
    InMemoryAuthorizationGrantStore store(
        {grant(exportSubject(ApprovalCapability::readSecrets), now + seconds(1))});
    EXPECT_TRUE(store.hasValidGrant(exportSubject(ApprovalCapability::readSecrets), now));
    // Expiring exactly at the moment of the check: no longer valid.
    EXPECT_FALSE(store.hasValidGrant(exportSubject(ApprovalCapability::readSecrets), now + seconds(1)));
}

// A write grant satisfies a read request with otherwise equal fields; a read grant never satisfies
// a write request.
TEST(AuthorizationGrantStoring, WriteCoversReadButNotTheOtherWayRound) {
    InMemoryAuthorizationGrantStore writeStore(
        {grant(exportSubject(ApprovalCapability::writeSecrets), now + seconds(60))});
    EXPECT_TRUE(writeStore.hasValidGrant(exportSubject(ApprovalCapability::readSecrets), now));
    EXPECT_TRUE(writeStore.hasValidGrant(exportSubject(ApprovalCapability::writeSecrets), now));

    InMemoryAuthorizationGrantStore readStore(
        {grant(exportSubject(ApprovalCapability::readSecrets), now + seconds(60))});
    EXPECT_FALSE(readStore.hasValidGrant(exportSubject(ApprovalCapability::writeSecrets), now));

    // A write grant covers a read only with exactly the same other five fields.
    ApprovalSubject otherRequester = exportSubject(ApprovalCapability::readSecrets);
    otherRequester.requester = "someone";
    EXPECT_FALSE(writeStore.hasValidGrant(otherRequester, now));

    // An unscoped write grant covers the bare read capability but not a scoped read request.
    InMemoryAuthorizationGrantStore unscopedWrite(
        {grant(ApprovalSubject(ApprovalCapability::writeSecrets), now + seconds(60))});
    EXPECT_TRUE(unscopedWrite.hasValidGrant(ApprovalCapability::readSecrets, now));
    EXPECT_FALSE(unscopedWrite.hasValidGrant(exportSubject(ApprovalCapability::readSecrets), now));
}

// Scope fields must match exactly. A grant for a whole vault does not match a request for keys in
// that vault, and a missing key set differs from an empty one.
TEST(AuthorizationGrantStoring, NoWildcardsBetweenScopedAndUnscoped) {
    const ApprovalSubject wholeVault(ApprovalCapability::readSecrets, vault);
    InMemoryAuthorizationGrantStore store({grant(wholeVault, now + seconds(60))});
    EXPECT_TRUE(store.hasValidGrant(wholeVault, now));
    // A grant for a vault without keys does not cover a request that names keys in it.
    EXPECT_FALSE(store.hasValidGrant(
        ApprovalSubject(ApprovalCapability::readSecrets, vault, std::vector<std::string>{"K"}), now));
    // An empty key set is not an absent one.
    EXPECT_FALSE(store.hasValidGrant(
        ApprovalSubject(ApprovalCapability::readSecrets, vault, std::vector<std::string>{}), now));
    // A scoped grant does not satisfy the bare capability...
    EXPECT_FALSE(store.hasValidGrant(ApprovalCapability::readSecrets, now));

    // ...and an unscoped grant does not cover a scoped request.
    InMemoryAuthorizationGrantStore unscoped(
        {grant(ApprovalSubject(ApprovalCapability::readSecrets), now + seconds(60))});
    EXPECT_TRUE(unscoped.hasValidGrant(ApprovalCapability::readSecrets, now));
    EXPECT_FALSE(unscoped.hasValidGrant(wholeVault, now));
    // An unscoped read grant does not cover write either.
    EXPECT_FALSE(unscoped.hasValidGrant(ApprovalCapability::writeSecrets, now));
}

// Setting keySet directly bypasses the constructor, which changes the key list. The
// constructor-built subject with the same two keys therefore does not match, while the stored
// subject itself does.
TEST(AuthorizationGrantStoring, KeyOrderMatters) {
    ApprovalSubject stored(ApprovalCapability::readSecrets);
    stored.keySet = std::vector<std::string>{"B", "A"}; // as read from a document: not normalised
    InMemoryAuthorizationGrantStore store({grant(stored, now + seconds(60))});
    EXPECT_FALSE(store.hasValidGrant(
        ApprovalSubject(ApprovalCapability::readSecrets, std::nullopt, std::vector<std::string>{"B", "A"}),
        now));
    EXPECT_TRUE(store.hasValidGrant(stored, now));
}

// Keys in two Unicode forms are one key: a grant for one form covers the other, and approving both
// leaves one grant.
TEST(AuthorizationGrantStoring, KeysMatchByCanonicalEquivalence) {
    // Builds a one-key subject in the fixture vault.
    const auto subjectFor = [](std::string key) {
        return ApprovalSubject(ApprovalCapability::readSecrets, vault,
                               std::vector<std::string>{std::move(key)});
    };
    // The same key written in its composed and its decomposed form.
    const ApprovalSubject composed = subjectFor("CAF\xC3\x89"), decomposed = subjectFor("CAFE\xCC\x81");
    InMemoryAuthorizationGrantStore store;
    store.approve(ApprovalRequest{composed, 60}, now);
    EXPECT_TRUE(store.hasValidGrant(decomposed, now));
    // A key that differs in more than form is not covered.
    EXPECT_FALSE(store.hasValidGrant(subjectFor("CAFE"), now));

    // Approving the equivalent form replaces the earlier grant, and the stored key takes the bytes
    // of the newest approval.
    store.approve(ApprovalRequest{decomposed, 60}, now + seconds(1));
    ASSERT_EQ(store.stored->size(), 1u);
    EXPECT_EQ((*store.stored)[0].subject.keySet->front(), "CAFE\xCC\x81");
}

// The first "other" grant expires exactly at now, so it is expired by the time of the approval
// half a second later.
TEST(AuthorizationGrantStoring, ApproveReplacesTheSameSubjectAndDropsExpired) {
    const ApprovalSubject read = exportSubject(ApprovalCapability::readSecrets);
    const ApprovalSubject other(ApprovalCapability::readSecrets, vault);
    InMemoryAuthorizationGrantStore store(
        {grant(other, now), grant(read, now + seconds(30)), grant(other, now + seconds(30))});

    const Date moment = now + std::chrono::milliseconds(500);
    // Approving read drops the expired grant and the old read grant and appends the new one,
    // leaving [other +30 s, first]. The expiry is the moment plus 60 seconds, and the id ends in
    // ".5", matching the half second in the moment.
    const AuthorizationGrant first = store.approve(ApprovalRequest{read, 60}, moment);
    EXPECT_EQ(first.subject, read);
    EXPECT_EQ(first.approvedAt, moment);
    EXPECT_EQ(first.expiresAt, moment + seconds(60));
    EXPECT_TRUE(first.id().ends_with(".5"));
    ASSERT_EQ(store.stored->size(), 2u);
    EXPECT_EQ((*store.stored)[0].subject, other);
    EXPECT_EQ((*store.stored)[1], first);

    // Approving the same subject again replaces it; the count stays at two and the new grant is
    // last.
    const AuthorizationGrant second = store.approve(ApprovalRequest{read, 120}, moment + seconds(1));
    ASSERT_EQ(store.stored->size(), 2u);
    EXPECT_EQ((*store.stored)[1], second);

    // Read and write for the same scope are two grants.
    store.approve(ApprovalRequest{exportSubject(ApprovalCapability::writeSecrets), 120}, moment + seconds(2));
    EXPECT_EQ(store.stored->size(), 3u);
}

// Approve keeps the subject exactly as given: the duplicate key, the key order and the padding all
// survive.
TEST(AuthorizationGrantStoring, ApproveDoesNotNormaliseAgain) {
    ApprovalSubject raw(ApprovalCapability::readSecrets);
    raw.keySet = std::vector<std::string>{"B", "A", "B"};
    raw.requester = " padded ";
    InMemoryAuthorizationGrantStore store;
    const AuthorizationGrant approved = store.approve(ApprovalRequest{raw, 10}, now);
    EXPECT_EQ(approved.subject.keySet, raw.keySet);
    EXPECT_EQ(approved.subject.requester, " padded ");
}

// The time to live is in seconds as a double, so 0.25 gives an expiry 250 ms later. The
// bare-capability overload stores an unscoped subject.
TEST(AuthorizationGrantStoring, ApproveForTheBareCapability) {
    InMemoryAuthorizationGrantStore store;
    const AuthorizationGrant approved = store.approve(ApprovalCapability::writeSecrets, 0.25, now);
    EXPECT_EQ(approved.subject, ApprovalSubject(ApprovalCapability::writeSecrets));
    EXPECT_EQ(approved.expiresAt, now + std::chrono::milliseconds(250));
    EXPECT_TRUE(store.hasValidGrant(ApprovalCapability::readSecrets, now));
    EXPECT_FALSE(store.hasValidGrant(ApprovalCapability::readSecrets, now + std::chrono::milliseconds(250)));
}

// Zero or less is no fault: the grant is stored, never valid, and the next approval drops it.
TEST(AuthorizationGrantStoring, ATimeToLiveOfZeroOrLessStoresAGrantThatIsNeverValid) {
    // Expiry is now plus the time to live rounded to microseconds. A grant with zero or negative
    // time to live is stored but never valid, and the next approval of another subject removes it
    // as expired.
    for (const double ttl : {0.0, -0.0, -1.0, -86400.5}) {
        InMemoryAuthorizationGrantStore store;
        const AuthorizationGrant approved = store.approve(ApprovalCapability::readSecrets, ttl, now);
        EXPECT_EQ(approved.expiresAt,
                  now + std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(ttl)));
        ASSERT_TRUE(store.stored);
        ASSERT_EQ(store.stored->size(), 1u);
        EXPECT_EQ((*store.stored)[0], approved);
        EXPECT_TRUE(store.validGrants(now).empty());
        EXPECT_FALSE(store.hasValidGrant(ApprovalCapability::readSecrets, now));

        store.approve(ApprovalRequest{exportSubject(ApprovalCapability::readSecrets), 60}, now);
        ASSERT_EQ(store.stored->size(), 1u) << ttl;
        EXPECT_EQ((*store.stored)[0].subject, exportSubject(ApprovalCapability::readSecrets));
    }
}

// NaN and both infinities are refused as invalid requests before the store is read or written.
TEST(AuthorizationGrantStoring, RefusesATimeToLiveThatIsNotFinite) {
    for (const double ttl :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        InMemoryAuthorizationGrantStore store;
        expectInvalidRequest([&] { store.approve(ApprovalCapability::readSecrets, ttl, now); },
                             "The time to live of an approval must be a finite number of seconds.");
        EXPECT_EQ(store.loadCount, 0);
        EXPECT_EQ(store.saveCount, 0);
    }
}

// A stored date has a four-digit year: an expiry outside the years 0 to 9999 could not be read back.
TEST(AuthorizationGrantStoring, RefusesATimeToLiveWhoseExpiryCannotBeStored) {
    // toEnd is the number of seconds from now to the start of year 10000, and toStart is the
    // negative number of seconds back to the start of year 0. An expiry exactly at year 10000 is
    // already too late, while one exactly at year 0 is allowed.
    const Date firstTooLate = makeUtcDate(10000, 1, 1);
    const Date earliest = makeUtcDate(0, 1, 1);
    const double toEnd = std::chrono::duration<double>(firstTooLate - now).count();
    const double toStart = std::chrono::duration<double>(earliest - now).count();
    InMemoryAuthorizationGrantStore store;
    for (const double ttl : {toEnd, toEnd + 1, 1e300, std::numeric_limits<double>::max()})
        expectInvalidRequest([&] { store.approve(ApprovalCapability::readSecrets, ttl, now); },
                             "The time to live of an approval is too long: the approval would expire after "
                             "the year 9999.");
    for (const double ttl : {toStart - 0.001, toStart - 1, -1e300, std::numeric_limits<double>::lowest()})
        expectInvalidRequest(
            [&] { store.approve(ApprovalCapability::readSecrets, ttl, now); },
            "The time to live of an approval is too far below zero: the approval would expire "
            "before the year 0.");
    // Both range checks happen before any store read.
    EXPECT_EQ(store.loadCount, 0);
    EXPECT_EQ(store.saveCount, 0);

    // Up to the edges is fine, and the stored list reads back.
    EXPECT_EQ(store.approve(ApprovalCapability::readSecrets, toEnd - 1, now).expiresAt,
              makeUtcDate(9999, 12, 31, 23, 59, 59));
    EXPECT_EQ(store.approve(ApprovalCapability::writeSecrets, toStart, now).expiresAt, earliest);
    ASSERT_EQ(store.stored->size(), 2u);
    // Encoding and decoding the stored list gives it back unchanged, so both edge dates survive
    // storage.
    EXPECT_EQ(ApprovalJson::decodeGrants(ApprovalJson::encodeGrants(*store.stored, JsonLayout::compact)),
              *store.stored);
}

// A requester that is not valid UTF-8 is refused before the store is read.
TEST(AuthorizationGrantStoring, RefusesTextThatCannotBeStored) {
    InMemoryAuthorizationGrantStore store;
    ApprovalSubject subject(ApprovalCapability::readSecrets);
    subject.requester = "bad \xFF byte";
    try {
        store.approve(ApprovalRequest{subject, 60}, now);
        ADD_FAILURE() << "accepted";
    } catch (const QuorvelError& error) {
        EXPECT_STREQ(error.what(), "The requester of the approval is not valid UTF-8 text.");
    }
    EXPECT_EQ(store.loadCount, 0);
}

// A load error reaches the caller unchanged from all three operations, and approve does not save
// after a failed read.
TEST(AuthorizationGrantStoring, ErrorsPassThroughAndNothingIsWrittenAfterAFailedRead) {
    InMemoryAuthorizationGrantStore store(
        {grant(ApprovalSubject(ApprovalCapability::readSecrets), now + seconds(60))});
    store.loadError = std::make_exception_ptr(std::runtime_error("cannot read the grants"));
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { store.validGrants(now); },
             [&] { store.hasValidGrant(ApprovalCapability::readSecrets, now); },
             [&] { store.approve(ApprovalCapability::readSecrets, 10, now); }}) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "cannot read the grants");
        }
    }
    EXPECT_EQ(store.saveCount, 0);

    store.loadError = nullptr;
    // Once reading works again, a save error still reaches the caller from approve and from
    // revokeAllGrants.
    store.saveError = std::make_exception_ptr(std::runtime_error("cannot write the grants"));
    EXPECT_THROW(store.approve(ApprovalCapability::readSecrets, 10, now), std::runtime_error);
    EXPECT_THROW(store.revokeAllGrants(), std::runtime_error);
}

// revokeAllGrants writes an empty list without reading first, so an absent list becomes a present
// but empty one.
TEST(AuthorizationGrantStoring, RevokeAllOnANeverWrittenStoreStoresAnEmptyList) {
    InMemoryAuthorizationGrantStore store;
    EXPECT_FALSE(store.stored);
    store.revokeAllGrants();
    ASSERT_TRUE(store.stored);
    EXPECT_TRUE(store.stored->empty());
    EXPECT_EQ(store.loadCount, 0);
}
