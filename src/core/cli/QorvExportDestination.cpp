/*
 * Destinations compare equal when kind and path both match; standard output's path is always
 * empty.
 */
#include "core/cli/QorvExportDestination.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

bool operator==(const QorvExportDestination& a, const QorvExportDestination& b) {
    return a.kind_ == b.kind_ && equality::same(a.path_, b.path_);
}

} // namespace quorvel
