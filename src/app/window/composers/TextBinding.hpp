#pragma once

#include <QString>
#include <string>

class QLineEdit;

namespace quorvel {

class WindowContext;

// Keeps a line edit and one text of the window state in step: the user's edits write the state and ask
// for a render; a render writes the field only when it differs from the state, so the cursor stays put.
// Writing the field clears its undo history, so a value the window emptied cannot be undone back, and
// overwrites the text it replaces, which Qt would free as it is.
class TextBinding {
public:
    // `text` outlives the binding: it is a field of the window's state; so does `edited`, when given, which
    // each of the user's edits sets.
    TextBinding(WindowContext& context, QLineEdit& field, std::string& text, bool* edited = nullptr);

    void render();
    // Empties the field, for one that is closed: it keeps no copy of the state's text meanwhile.
    void empty();

private:
    WindowContext& context_;
    QLineEdit& field_;
    std::string& text_;
    bool* edited_;
};

} // namespace quorvel
