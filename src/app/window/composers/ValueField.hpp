#pragma once

class QLineEdit;

namespace quorvel::valueField {

// Makes `field` one that takes a value: masked, as long as the store accepts (Qt's default would cut the
// text at 32,767 characters without a word), and kept out of the primary selection.
void prepare(QLineEdit& field);

} // namespace quorvel::valueField
