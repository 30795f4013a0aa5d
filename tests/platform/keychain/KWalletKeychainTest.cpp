#include "ChildProcess.hpp"
#include "KWallet.hpp"
#include "PrivateSessionBus.hpp"
#include "PromptWatch.hpp"
#include "SecretServiceProbe.hpp"
#include "SecretServiceTest.hpp"
#include "core/storage/KeychainStore.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>
#include <optional>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// KWallet's daemon on a bus of the test's own, with a wallet of its own, which the test may close.
class KWalletTest : public SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        if (const auto why = KWallet::unavailable())
            GTEST_SKIP() << *why;
        onBus.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address());
        kwallet.emplace(bus.address(), wallets.path());
    }

    // Runs `operation`, which must ask to open the closed wallet: KWallet then asks for the wallet's
    // password in a dialog of its own, which nobody can answer here, so the daemon is ended while it is
    // open and started again afterwards. Returns the error the operation ended with.
    std::string endingKWalletAtItsPrompt(const std::function<void()>& operation) {
        const auto [message, prompted] =
            answeringPrompt(bus.address(), operation, [&](const std::string&) { kwallet->kill(); });
        EXPECT_TRUE(prompted) << "the wallet's unlock was never asked for";
        if (prompted)
            kwallet->restart();
        return message;
    }

    const PrivateSessionBus bus = PrivateSessionBus::empty();
    const TemporaryDirectory wallets;
    std::optional<ScopedEnvironment> onBus;
    std::optional<KWallet> kwallet;
    std::shared_ptr<SecretServiceKeychain> keychain = std::make_shared<SecretServiceKeychain>();
    KeychainStore store{keychain, keychainService, account, metadataPath};

    // A store on a keychain of its own, which opens a new session.
    KeychainStore storeWithNewSession() const {
        return {std::make_shared<SecretServiceKeychain>(), keychainService, account, metadataPath};
    }
};

} // namespace

TEST_F(KWalletTest, AWalletClosedUnderALiveKeychainNeverReadsAsEmptyAndNoSaveIsLost) {
    EXPECT_EQ(store.loadState(), AppState{}) << "no item yet, in an open wallet";
    const AppState state = stateWithVariables(4, "kept-");
    store.saveState(state);
    store.saveMetadata(state);
    EXPECT_EQ(store.loadState(), state);
    {
        SecretServiceProbe probe(bus.address());
        const auto matches = probe.search(keychainService, account);
        ASSERT_EQ(matches.count(), 1u);
        EXPECT_EQ(matches.unlocked.at(0).rfind(kwallet->collection() + "/", 0), 0u);
    }
    const std::string metadata = readFile(metadataPath);
    kwallet->closeWallet();

    // Through the item this keychain remembers: a read that may show nothing gets no data.
    const KeychainReadResult silent = keychain->copyMatching({keychainService, account}, {"Read", false});
    EXPECT_EQ(silent.status, SecretServiceKeychain::collectionLocked);
    EXPECT_FALSE(silent.data.has_value());

    // A save through the remembered item, then a read, that may show the wallet's unlock: an error, never
    // a success that stored nothing or an empty state.
    EXPECT_NE(endingKWalletAtItsPrompt([&] { store.saveState(stateWithVariables(1, "lost-")); }),
              "(no error)");
    kwallet->closeWallet();
    EXPECT_NE(endingKWalletAtItsPrompt([&] { store.loadState(); }), "(no error)");
    EXPECT_EQ(readFile(metadataPath), metadata);

    EXPECT_EQ(store.loadState(), state) << "the wallet, open again, holds what was saved before it closed";
}

// What the README tells a person who wants the items gone.
TEST_F(KWalletTest, TheReadmesRemovalLeavesNoItem) {
    saveVaultAndGrants(keychain, account, metadataPath);
    EXPECT_EQ(clearWithSecretTool(bus.address(), wallets / "tool"), 0)
        << readLog(wallets / "tool" / "secret-tool.log");
    SecretServiceProbe probe(bus.address());
    EXPECT_EQ(probe.search(keychainService, account).count(), 0u);
    EXPECT_EQ(probe.search(keychainService, "grants-" + account).count(), 0u);
}

// Large vaults are kept as binary content, byte for byte, and items of earlier versions (plain text) are
// still read.
TEST_F(KWalletTest, VaultsOfEverySizeAreKeptAsBinaryContentByteForByte) {
    expectVaultsKeptByteForByte(bus.address(), dir.path(), true);
}

// Each new keychain opens a new encrypted session. Now and then KWallet's key for a session is not the one
// libsecret derived from the same exchange, and the secret it sends cannot be opened: a read then takes a
// new session rather than failing. Hundreds of sessions make such a key all but certain to come up.
TEST_F(KWalletTest, EveryNewSessionReadsTheVault) {
    const AppState state = stateWithVariables(2, "session-");
    store.saveState(state);
    for (int session = 0; session < 400; ++session) {
        SCOPED_TRACE(session);
        const KeychainReadResult read = std::make_shared<SecretServiceKeychain>()->copyMatching(
            {keychainService, account}, {"Read", false});
        ASSERT_EQ(read.status, keychainSuccess) << read.message.value_or("");
        ASSERT_TRUE(read.data.has_value());
    }
}

// The same for writes. KWallet cannot open a secret sent under such a key and answers "Can't find session",
// as it does for a session it has lost: the write then takes a new session and is kept as it was sent.
TEST_F(KWalletTest, EveryNewSessionWritesTheVault) {
    store.saveState(stateWithVariables(1, "first-"));
    for (int session = 0; session < 400; ++session) {
        SCOPED_TRACE(session);
        const AppState state = stateWithVariables(1, "write-" + std::to_string(session) + "-");
        ASSERT_NO_THROW(storeWithNewSession().saveState(state));
        ASSERT_EQ(storeWithNewSession().loadState(), state);
    }
}
