/*
 * Finds where keyboard focus can go under a root widget: takesKeys tests one control, and
 * firstControl tries the root itself and then walks its focus chain until the chain returns to the
 * root.
 */
#include "app/widgets/Keyboard.hpp"

#include <QWidget>

namespace quorvel::keyboard {

bool takesKeys(const QWidget* control, const QWidget& root) {
    return control != nullptr && (control == &root || root.isAncestorOf(control)) && control->isVisible() &&
           control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) != 0;
}

QWidget* firstControl(QWidget& root) {
    if (takesKeys(&root, root))
        return &root;
    for (QWidget* control = root.nextInFocusChain(); control != nullptr && control != &root;
         control = control->nextInFocusChain())
        if (takesKeys(control, root))
            return control;
    return nullptr;
}

} // namespace quorvel::keyboard
