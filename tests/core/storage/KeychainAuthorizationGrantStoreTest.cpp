/*
 * Tests KeychainAuthorizationGrantStore against an InMemoryKeychain that records each read's
 * context and counts adds and updates. The grants live in one item under a service and account
 * pair, and the fixture makes a fresh keychain and store for each test. The tests check four
 * things. Reads never prompt. The item holds compact JSON, is kept for this device while unlocked,
 * and carries no user-presence demand. A second save updates the one item in place. Failures
 * surface as keychain or JSON errors, never as an empty list.
 */
#include "core/storage/KeychainAuthorizationGrantStore.hpp"

#include "core/model/ApprovalJson.hpp"
#include "support/InMemoryKeychain.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::testing::InMemoryKeychain;
using Operation = InMemoryKeychain::Operation;

namespace {

const KeychainItemQuery grantsItem{"org.quorvel.Quorvel", "authorization-grants"};
const Date approved = makeUtcDate(2026, 5, 6, 7, 0, 0);
// One hour after approved, so both grants below are still valid at approved.
const Date expires = makeUtcDate(2026, 5, 6, 8, 0, 0);

class KeychainGrantStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    KeychainAuthorizationGrantStore store{keychain, "org.quorvel.Quorvel", "authorization-grants"};
};

} // namespace

TEST_F(KeychainGrantStoreTest, NeverWrittenGivesNoGrantsAndTheReadNeverPrompts) {
    EXPECT_TRUE(store.loadGrants().empty());
    EXPECT_TRUE(store.validGrants(approved).empty());
    const auto contexts = keychain->readContexts();
    // Each of the two calls reads the keychain once, so exactly two contexts are recorded.
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[0].localizedReason, "Check Quorvel CLI approval grants.");
    EXPECT_FALSE(contexts[0].interactionAllowed);
}

TEST_F(KeychainGrantStoreTest, GrantsAreAPlainItemUpdatedInPlace) {
    // Keys given as B then A; the loaded grants must equal these exactly, so the order survives
    // storage.
    ApprovalSubject scoped(ApprovalCapability::readSecrets, Uuid::random(),
                           std::vector<std::string>{"B", "A"});
    const std::vector<AuthorizationGrant> grants{{scoped, approved, expires},
                                                 {ApprovalCapability::writeSecrets, approved, expires}};
    store.saveGrants(grants);
    // The first save adds the item and the second updates it: one add and one update, never a
    // second item.
    store.saveGrants(grants);

    const auto item = keychain->item(grantsItem);
    ASSERT_TRUE(item && item->data);
    EXPECT_EQ(ApprovalJson::decodeGrants(*item->data), grants);
    EXPECT_EQ(item->data->find('\n'), std::string::npos) << "compact JSON";
    EXPECT_EQ(item->accessible, KeychainAccessibility::whenUnlockedThisDeviceOnly);
    EXPECT_FALSE(item->accessControl) << "no user-presence demand";
    EXPECT_EQ(item->label, "Quorvel CLI Approval Grants");
    EXPECT_EQ(item->description, "Check Quorvel CLI approval grants.");
    EXPECT_EQ(keychain->addCount(), 1);
    EXPECT_EQ(keychain->updateCount(), 1);
    EXPECT_EQ(store.loadGrants(), grants);

    store.revokeAllGrants();
    // Revoking writes "[]" into the item rather than removing it.
    EXPECT_EQ(keychain->item(grantsItem)->data, "[]");
}

TEST_F(KeychainGrantStoreTest, FailuresAreKeychainErrorsNeverAnEmptyList) {
    // With a message registered for a status, a failing read reports that text after "Keychain
    // error: ".
    keychain->setErrorMessage(-25308, "The system keyring is locked.");
    keychain->failOn(Operation::copyMatching, -25308);
    try {
        store.validGrants(approved);
        FAIL() << "no error";
    } catch (const QuorvelError& error) {
        EXPECT_STREQ(error.what(), "Keychain error: The system keyring is locked.");
    }

    keychain->stopFailing();
    // Nothing was ever written, so the save goes through add; this status has no registered
    // message, so the error falls back to "OSStatus" and the number.
    keychain->failOn(Operation::add, -61);
    try {
        store.saveGrants({});
        FAIL() << "no error";
    } catch (const QuorvelError& error) {
        EXPECT_STREQ(error.what(), "Keychain error: OSStatus -61");
    }
}

TEST_F(KeychainGrantStoreTest, ADamagedItemIsAJsonErrorWithoutItsText) {
    // The unknown capability text must not appear in the decoding error.
    keychain->putItem(grantsItem, {R"([{"subject":{"capability":"sk-secret-grant"}}])", {}, {}, "", ""});
    try {
        store.loadGrants();
        FAIL() << "no error";
    } catch (const JsonDecodingError& error) {
        EXPECT_EQ(std::string(error.what()).find("sk-secret-grant"), std::string::npos) << error.what();
    }
}
