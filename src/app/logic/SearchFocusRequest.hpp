#pragma once

#include "app/logic/SearchFocusField.hpp"
#include "core/support/Uuid.hpp"

namespace quorvel {

// One request to focus a field; each carries a fresh id, so the same field asked twice is two requests.
struct SearchFocusRequest {
    Uuid id;
    SearchFocusField field;
    bool operator==(const SearchFocusRequest&) const = default;
};

} // namespace quorvel
