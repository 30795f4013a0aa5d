#pragma once

#include "core/storage/Keychain.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

// A keychain in memory, for tests: items by service and account, failures on demand, and counters.
class InMemoryKeychain final : public Keychain {
public:
    static constexpr KeychainStatus duplicateItem = -25299;

    struct Item {
        std::optional<std::string> data;
        std::optional<KeychainAccessControl> accessControl;
        std::optional<KeychainAccessibility> accessible;
        std::string label;
        std::string description;
    };

    enum class Operation { copyMatching, update, add };

    KeychainReadResult copyMatching(const KeychainItemQuery& query,
                                    const KeychainReadContext& context) override;
    KeychainResult update(const KeychainItemQuery& query, const KeychainAttributes& attributes) override;
    KeychainResult add(const KeychainItemQuery& query, const KeychainAttributes& attributes) override;
    std::optional<KeychainAccessControl> createAccessControl(KeychainAccessibility accessibility,
                                                             KeychainAccessControlFlags flags) override;
    std::optional<std::string> errorMessage(KeychainStatus status) override;

    // Every later call of `operation` answers `status` until stopFailing(), with `message` as the
    // failure's own sentence when one is given.
    void failOn(Operation operation, KeychainStatus status,
                std::optional<std::string> message = std::nullopt);
    // createAccessControl gives nothing until stopFailing().
    void failAccessControl();
    void stopFailing();
    // The text errorMessage gives for `status`; without one it gives nothing.
    void setErrorMessage(KeychainStatus status, std::string message);

    void putItem(const KeychainItemQuery& query, Item item);
    std::optional<Item> item(const KeychainItemQuery& query) const;
    std::size_t itemCount() const;
    // Successful adds and updates so far.
    int addCount() const;
    int updateCount() const;
    // The context of every read, in order.
    std::vector<KeychainReadContext> readContexts() const;

private:
    using Key = std::pair<std::string, std::string>;
    static Key keyOf(const KeychainItemQuery& query) { return {query.service, query.account}; }
    std::optional<KeychainResult> failure(Operation operation) const;

    mutable std::mutex mutex_;
    std::map<Key, Item> items_;
    std::map<Operation, KeychainResult> failures_;
    bool failAccessControl_ = false;
    std::map<KeychainStatus, std::string> messages_;
    int adds_ = 0;
    int updates_ = 0;
    std::vector<KeychainReadContext> readContexts_;
};

} // namespace quorvel::testing
