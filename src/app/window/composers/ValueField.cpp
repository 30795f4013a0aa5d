/*
 * Applies the masking, length and primary-selection settings to one line edit in a single call.
 */
#include "app/window/composers/ValueField.hpp"

#include "app/clipboard/PrimarySelectionGuard.hpp"

#include <QLineEdit>
#include <limits>

namespace quorvel::valueField {

void prepare(QLineEdit& field) {
    field.setEchoMode(QLineEdit::Password);
    // INT_MAX is the largest length a QLineEdit accepts.
    field.setMaxLength(std::numeric_limits<int>::max());
    PrimarySelectionGuard::protect(field);
}

} // namespace quorvel::valueField
