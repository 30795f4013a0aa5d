#pragma once

#include <string>

namespace quorvel {

// Where the view model's copies go: the system clipboard in the program, an in-process one in tests.
class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;

    // Plain text only, no markers, no clearing; a pending clear of a sensitive copy stays armed.
    virtual void copyPlain(const std::string& text) = 0;
    // The text with the secret markers; replaces any pending clear by one for this copy.
    virtual void copySensitive(const std::string& text) = 0;
    // At quit: a pending sensitive copy still on the clipboard is cleared now.
    virtual void clearPendingNow() = 0;
};

} // namespace quorvel
