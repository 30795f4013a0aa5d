/*
 * Backs the shared grant rules with one JSON file: loading decodes whatever storefile reads at the
 * path, and saving encodes the whole list and writes it back.
 */
#include "core/storage/FileAuthorizationGrantStore.hpp"

#include "core/model/ApprovalJson.hpp"
#include "core/storage/StoreFile.hpp"

namespace quorvel {

std::vector<AuthorizationGrant> FileAuthorizationGrantStore::loadGrants() {
    const auto contents = storefile::read(path_);
    // A missing file means no grants, so the first approve() starts from an empty list.
    if (!contents)
        return {};
    return ApprovalJson::decodeGrants(*contents);
}

void FileAuthorizationGrantStore::saveGrants(const std::vector<AuthorizationGrant>& grants) {
    storefile::write(path_, ApprovalJson::encodeGrants(grants, JsonLayout::pretty));
}

} // namespace quorvel
