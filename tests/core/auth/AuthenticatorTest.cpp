/*
 * Tests LocalAuthenticator against a scripted fake device-auth context and an in-memory grant
 * store. They check when a stored grant spares a prompt, how an unavailable or failing platform
 * reply surfaces as an error, and that late or repeated replies are tolerated. Each test builds a
 * fresh Fixture whose script counters (contextsMade, evaluations, reasons, cancelTitles) record
 * what the authenticator asked of the platform. The last tests cover NoopAuthenticator, the texts
 * of DeviceAuthError and the storage of SecretText.
 */
#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/LocalAuthenticator.hpp"
#include "core/auth/NoopAuthenticator.hpp"
#include "core/auth/SecretText.hpp"
#include "core/model/QuorvelError.hpp"
#include "support/ApprovalFixtures.hpp"
#include "support/FakeDeviceAuthContext.hpp"
#include "support/InMemoryAuthorizationGrantStore.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace quorvel;
using quorvel::testing::FakeDeviceAuthScript;
using quorvel::testing::InMemoryAuthorizationGrantStore;
using std::chrono::seconds;

namespace {

const Uuid& vault = quorvel::testing::approvalVault;
// The fixed moment that withGrants' clock returns, so grant expiry in these tests is measured
// against it rather than the real time.
const Date now = quorvel::testing::approvalMoment;
using quorvel::testing::exportSubject;

// The script and the grant store are shared with every authenticator the fixture builds, so a test
// sets replies before a call and reads the counters after it, even across several authenticators.
struct Fixture {
    std::shared_ptr<FakeDeviceAuthScript> script = std::make_shared<FakeDeviceAuthScript>();
    std::shared_ptr<InMemoryAuthorizationGrantStore> grants =
        std::make_shared<InMemoryAuthorizationGrantStore>();

    // Gives the authenticator the grant store and a clock pinned to `now`.
    LocalAuthenticator withGrants() {
        return LocalAuthenticator(
            grants, [] { return now; }, quorvel::testing::fakeDeviceAuthContexts(script));
    }
    // Builds an authenticator with no grant store, so every unlock has to reach the script.
    LocalAuthenticator withoutGrants() {
        return LocalAuthenticator(quorvel::testing::fakeDeviceAuthContexts(script));
    }
    // Replaces the whole stored list with a single grant issued at `now`, so a second call to
    // grant drops the first grant.
    void grant(ApprovalSubject subject, Date expiresAt) {
        grants->stored =
            std::vector<AuthorizationGrant>{AuthorizationGrant(std::move(subject), now, expiresAt)};
    }
};

// Runs the operation and returns the QuorvelError it throws. Any other exception type propagates
// out of the test. If nothing is thrown, it records a failure and returns unauthorized so that the
// caller's comparison still runs.
template <typename Operation> QuorvelError quorvelErrorOf(Operation&& operation) {
    try {
        operation();
    } catch (const QuorvelError& error) {
        return error;
    }
    ADD_FAILURE() << "no QuorvelError";
    return QuorvelError::unauthorized();
}

} // namespace

// One bare capability and one scoped subject each get their own context and evaluation; the reason
// text is passed through as given, and the cancel title is always "Cancel".
TEST(LocalAuthenticator, WithoutGrantStoreEveryCallPrompts) {
    Fixture f;
    auto authenticator = f.withoutGrants();
    authenticator.unlock("Unlock Quorvel", ApprovalCapability::readSecrets);
    authenticator.unlock("Export", exportSubject(ApprovalCapability::readSecrets));
    EXPECT_EQ(f.script->contextsMade, 2);
    EXPECT_EQ(f.script->evaluations, 2);
    EXPECT_EQ(f.script->reasons, (std::vector<std::string>{"Unlock Quorvel", "Export"}));
    EXPECT_EQ(f.script->cancelTitles, (std::vector<std::string>{"Cancel", "Cancel"}));
}

// A grant for an equal subject that expires one second after `now` approves before any context is
// even created.
TEST(LocalAuthenticator, ValidEqualGrantApprovesWithoutAContext) {
    Fixture f;
    f.grant(exportSubject(ApprovalCapability::readSecrets), now + seconds(1));
    f.withGrants().unlock("Export", exportSubject(ApprovalCapability::readSecrets));
    EXPECT_EQ(f.script->contextsMade, 0);
}

// A write grant on the export subject covers both read and write on that subject, so neither call
// creates a context.
TEST(LocalAuthenticator, WriteGrantCoversRead) {
    Fixture f;
    f.grant(exportSubject(ApprovalCapability::writeSecrets), now + seconds(60));
    auto authenticator = f.withGrants();
    authenticator.unlock("Export", exportSubject(ApprovalCapability::readSecrets));
    authenticator.unlock("Change", exportSubject(ApprovalCapability::writeSecrets));
    EXPECT_EQ(f.script->contextsMade, 0);
    // A scoped grant does not cover the bare capability.
    authenticator.unlock("Unlock", ApprovalCapability::readSecrets);
    // The bare readSecrets call is the only one that prompts.
    EXPECT_EQ(f.script->contextsMade, 1);
}

TEST(LocalAuthenticator, ReadGrantDoesNotCoverWrite) {
    Fixture f;
    f.grant(exportSubject(ApprovalCapability::readSecrets), now + seconds(60));
    f.withGrants().unlock("Change", exportSubject(ApprovalCapability::writeSecrets));
    // One evaluation means the read grant was not accepted for the write request and the user was
    // prompted.
    EXPECT_EQ(f.script->evaluations, 1);
}

// Expiry is exclusive: a grant whose expiresAt equals the clock's time counts as expired and leads
// to a prompt.
TEST(LocalAuthenticator, GrantExpiringExactlyNowPrompts) {
    Fixture f;
    f.grant(exportSubject(ApprovalCapability::readSecrets), now);
    f.withGrants().unlock("Export", exportSubject(ApprovalCapability::readSecrets));
    EXPECT_EQ(f.script->evaluations, 1);
}

TEST(LocalAuthenticator, CapabilityIsSatisfiedOnlyByAnUnscopedGrant) {
    Fixture f;
    f.grant(ApprovalSubject(ApprovalCapability::readSecrets, vault), now + seconds(60));
    f.withGrants().unlock("Unlock", ApprovalCapability::readSecrets);
    // The vault-scoped grant did not satisfy the bare capability.
    EXPECT_EQ(f.script->evaluations, 1);

    f.grant(ApprovalSubject(ApprovalCapability::readSecrets), now + seconds(60));
    f.withGrants().unlock("Unlock", ApprovalCapability::readSecrets);
    // The count stays at 1 because the script is shared: the unscoped grant approved the second
    // call without a new evaluation.
    EXPECT_EQ(f.script->evaluations, 1);
}

// A failure to load grants propagates as the store's own runtime_error, unwrapped, and happens
// before any context is made.
TEST(LocalAuthenticator, UnreadableGrantStoreFailsWithoutPrompting) {
    Fixture f;
    f.grants->loadError = std::make_exception_ptr(std::runtime_error("grants unreadable"));
    try {
        f.withGrants().unlock("Unlock", ApprovalCapability::readSecrets);
        ADD_FAILURE() << "approved";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "grants unreadable");
    }
    EXPECT_EQ(f.script->contextsMade, 0);
}

TEST(LocalAuthenticator, NotAvailableWithThePlatformsText) {
    Fixture f;
    f.script->available = false;
    f.script->availabilityError = "No authentication service is set up.";
    const QuorvelError error =
        quorvelErrorOf([&] { f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets); });
    // When the platform reports it is unavailable, its text is wrapped in authenticationFailed,
    // which prefixes "Authentication failed: " in what(), and no evaluation is attempted.
    EXPECT_EQ(error, QuorvelError::authenticationFailed("No authentication service is set up."));
    EXPECT_STREQ(error.what(), "Authentication failed: No authentication service is set up.");
    EXPECT_EQ(f.script->evaluations, 0);
}

// With availability false and no platform text, the default message is used instead.
TEST(LocalAuthenticator, NotAvailableWithoutText) {
    Fixture f;
    f.script->available = false;
    const QuorvelError error =
        quorvelErrorOf([&] { f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets); });
    EXPECT_EQ(error,
              QuorvelError::authenticationFailed("No passkey, biometric, or device passcode is available."));
    EXPECT_EQ(f.script->evaluations, 0);
}

TEST(LocalAuthenticator, NoContextAtAllIsNotAvailable) {
    // A null grant store, a null clock and a factory that yields no context at all end in the same
    // not-available error as an unavailable platform.
    LocalAuthenticator authenticator(nullptr, nullptr, [] { return std::unique_ptr<DeviceAuthContext>(); });
    EXPECT_EQ(quorvelErrorOf([&] { authenticator.unlock("Unlock", ApprovalCapability::readSecrets); }),
              QuorvelError::authenticationFailed("No passkey, biometric, or device passcode is available."));
}

TEST(LocalAuthenticator, PlatformErrorsPassUnchanged) {
    // Each platform error code is rethrown as the same DeviceAuthError with its code and text
    // intact. The QuorvelError catch detects wrapping, and a new Fixture per code keeps the
    // counters apart.
    for (const auto code : {DeviceAuthError::Code::userCancel, DeviceAuthError::Code::systemCancel,
                            DeviceAuthError::Code::failed, DeviceAuthError::Code::lockedOut,
                            DeviceAuthError::Code::notAvailable}) {
        Fixture f;
        f.script->success = false;
        f.script->error = std::make_exception_ptr(DeviceAuthError(code, "platform words"));
        try {
            f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets);
            ADD_FAILURE() << "approved";
        } catch (const DeviceAuthError& error) {
            EXPECT_EQ(error.code(), code);
            EXPECT_STREQ(error.what(), "platform words");
        } catch (const QuorvelError&) {
            ADD_FAILURE() << "wrapped in a QuorvelError";
        }
    }
}

// When the reply carries both a success flag and an error, the error is what the caller sees.
TEST(LocalAuthenticator, ErrorWinsOverASuccessFlag) {
    Fixture f;
    f.script->success = true;
    f.script->error = std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::userCancel));
    EXPECT_THROW(f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets), DeviceAuthError);
}

// A failed reply that has no error attached becomes authenticationFailed with the text
// "Authentication was rejected."
TEST(LocalAuthenticator, NoWithoutErrorIsRejected) {
    Fixture f;
    f.script->success = false;
    const QuorvelError error =
        quorvelErrorOf([&] { f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets); });
    EXPECT_EQ(error, QuorvelError::authenticationFailed("Authentication was rejected."));
    EXPECT_STREQ(error.what(), "Authentication failed: Authentication was rejected.");
}

// The reply arrives on another thread after evaluate has returned; unlock still waits for it, and
// a failing reply delivered that way is still thrown.
TEST(LocalAuthenticator, ReplyOnAnotherThreadAfterEvaluateReturned) {
    Fixture f;
    f.script->replyOnOtherThread = true;
    f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets);

    f.script->success = false;
    f.script->error = std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::failed));
    EXPECT_THROW(f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets), DeviceAuthError);
}

// The script replies three times per evaluation; unlock takes the first reply and returns
// normally, on the same thread and on another, with one evaluation per call.
TEST(LocalAuthenticator, OnlyTheFirstReplyCounts) {
    Fixture f;
    f.script->replyCount = 3;
    f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets);
    f.script->replyOnOtherThread = true;
    f.withoutGrants().unlock("Unlock", ApprovalCapability::readSecrets);
    EXPECT_EQ(f.script->evaluations, 2);
}

// A null clock falls back to the real current time, so a grant made from currentDate and valid for
// an hour approves without a context.
TEST(LocalAuthenticator, DefaultClockIsUsedWhenNoneIsGiven) {
    Fixture f;
    f.grants->stored = std::vector<AuthorizationGrant>{AuthorizationGrant(
        ApprovalCapability::readSecrets, currentDate(), currentDate() + std::chrono::hours(1))};
    LocalAuthenticator authenticator(f.grants, nullptr, quorvel::testing::fakeDeviceAuthContexts(f.script));
    authenticator.unlock("Unlock", ApprovalCapability::readSecrets);
    EXPECT_EQ(f.script->contextsMade, 0);
}

// Every call is approved, including one with an empty reason and one through the Authenticating
// base pointer.
TEST(NoopAuthenticator, ApprovesEverything) {
    NoopAuthenticator noop;
    EXPECT_NO_THROW(noop.unlock("", ApprovalCapability::readSecrets));
    EXPECT_NO_THROW(noop.unlock("Change", exportSubject(ApprovalCapability::writeSecrets)));
    std::shared_ptr<Authenticating> shared = std::make_shared<NoopAuthenticator>();
    EXPECT_NO_THROW(shared->unlock("", ApprovalCapability::writeSecrets));
}

// Each code's default text is longer than ten characters and carries no "Authentication failed: "
// prefix; an explicit text replaces the default entirely.
TEST(DeviceAuthError, ReadableTextsNeverPrefixed) {
    for (const auto code : {DeviceAuthError::Code::userCancel, DeviceAuthError::Code::systemCancel,
                            DeviceAuthError::Code::failed, DeviceAuthError::Code::lockedOut,
                            DeviceAuthError::Code::notAvailable}) {
        const DeviceAuthError error(code);
        EXPECT_EQ(error.code(), code);
        EXPECT_GT(std::string(error.what()).size(), 10u);
        EXPECT_FALSE(std::string(error.what()).starts_with("Authentication failed: "));
    }
    EXPECT_STREQ(DeviceAuthError(DeviceAuthError::Code::userCancel).what(), "Authentication was cancelled.");
    EXPECT_STREQ(DeviceAuthError(DeviceAuthError::Code::failed, "own words").what(), "own words");
}

// Assigning replaces the content whether the new text is longer (5000 bytes) or shorter ("short")
// than the old one, and clear leaves the text empty.
TEST(SecretText, AssignReplaceAndClear) {
    SecretText text;
    EXPECT_TRUE(text.empty());
    text.assign("hunter2");
    EXPECT_EQ(text.view(), "hunter2");
    EXPECT_STREQ(text.c_str(), "hunter2");
    text.assign(std::string(5000, 'x'));
    EXPECT_EQ(text.size(), 5000u);
    text.assign("short");
    EXPECT_EQ(text.view(), "short");
    text.clear();
    EXPECT_TRUE(text.empty());
}
