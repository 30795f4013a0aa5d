#pragma once

#include "core/storage/AuthorizationGrantStoring.hpp"

#include <exception>
#include <optional>
#include <vector>

namespace quorvel::testing {

// A grant store in memory that counts its calls and can be told to fail.
class InMemoryAuthorizationGrantStore : public AuthorizationGrantStoring {
public:
    InMemoryAuthorizationGrantStore() = default;
    explicit InMemoryAuthorizationGrantStore(std::vector<AuthorizationGrant> grants)
        : stored(std::move(grants)) {}

    std::vector<AuthorizationGrant> loadGrants() override {
        ++loadCount;
        if (loadError)
            std::rethrow_exception(loadError);
        return stored.value_or(std::vector<AuthorizationGrant>{});
    }
    void saveGrants(const std::vector<AuthorizationGrant>& grants) override {
        ++saveCount;
        if (saveError)
            std::rethrow_exception(saveError);
        stored = grants;
    }

    // Absent until the first save when built without grants.
    std::optional<std::vector<AuthorizationGrant>> stored;
    std::exception_ptr loadError;
    std::exception_ptr saveError;
    int loadCount = 0;
    int saveCount = 0;
};

} // namespace quorvel::testing
