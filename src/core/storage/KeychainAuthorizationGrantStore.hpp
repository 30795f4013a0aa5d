#pragma once

#include "core/storage/AuthorizationGrantStoring.hpp"
#include "core/storage/Keychain.hpp"

#include <memory>
#include <string>

namespace quorvel {

// The approval grants of the command-line tool in one keychain item without a user-presence demand.
// Reading it never prompts.
class KeychainAuthorizationGrantStore final : public AuthorizationGrantStoring {
public:
    KeychainAuthorizationGrantStore(std::shared_ptr<Keychain> keychain, std::string service,
                                    std::string account);

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }

    // No grants when there is no item.
    std::vector<AuthorizationGrant> loadGrants() override;
    void saveGrants(const std::vector<AuthorizationGrant>& grants) override;

private:
    KeychainItemQuery baseQuery() const;

    std::shared_ptr<Keychain> keychain_;
    std::string service_;
    std::string account_;
};

} // namespace quorvel
