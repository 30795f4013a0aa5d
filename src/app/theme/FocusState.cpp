/*
 * Stores the claimed search field; setField emits changed() every time, and release() goes through
 * setField only when the field still matches, otherwise emitting nothing.
 */
#include "app/theme/FocusState.hpp"

namespace quorvel {

void FocusState::setField(std::optional<SearchFocusField> field) {
    field_ = field;
    emit changed();
}

void FocusState::release(SearchFocusField field) {
    if (field_ == field)
        setField(std::nullopt);
}

} // namespace quorvel
