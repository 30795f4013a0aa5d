#pragma once

#include "app/window/WindowState.hpp"

#include <QString>
#include <string>

class QLineEdit;

namespace quorvel {

class MainWindow;

// Keeps a line edit and one text of the window state in step: the user's edits write the state and ask
// for a render; a render writes the field only when the state changed under it, so the cursor stays put.
// Writing the field clears its undo history, so a value the window emptied cannot be undone back.
class TextBinding {
public:
    TextBinding(MainWindow& window, QLineEdit& field, std::string WindowState::*text);

    void render();

private:
    MainWindow& window_;
    QLineEdit& field_;
    std::string WindowState::*text_;
    std::string shown_;
};

} // namespace quorvel
