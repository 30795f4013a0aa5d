#pragma once

#include "core/storage/AuthorizationGrantStoring.hpp"

#include <filesystem>

namespace quorvel {

// The approval grants as a pretty-printed JSON array with sorted member names. Every call reads or writes
// the file anew; approve() is a read-modify-write of the whole file without a lock.
class FileAuthorizationGrantStore final : public AuthorizationGrantStoring {
public:
    explicit FileAuthorizationGrantStore(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // No grants when nothing stands at the path; a file or JSON error otherwise.
    std::vector<AuthorizationGrant> loadGrants() override;
    // Creates the missing folders (0700) and replaces the file atomically (0600).
    void saveGrants(const std::vector<AuthorizationGrant>& grants) override;

private:
    std::filesystem::path path_;
};

} // namespace quorvel
