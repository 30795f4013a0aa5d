#pragma once

#include "core/auth/SecretText.hpp"

#include <string>

namespace quorvel {

// One question of the authentication module, as the program's dialog shows it: the reason as plain text,
// the module's prompt as the field's label and a cancel button with `cancelTitle`.
struct PamPrompt {
    std::string reason;
    std::string label;
    std::string cancelTitle;
    // Whether the typed text may be shown (the module asks for a name rather than a password).
    bool echo = false;
};

// The device owner's side of an authentication: a window-modal dialog in the program, code in the tests.
// Every call comes on the authentication worker thread and may block it until the owner answers.
class PamConversation {
public:
    virtual ~PamConversation() = default;

    // Puts the owner's answer into `answer` and returns true, or returns false when the owner cancels.
    // A thrown DeviceAuthError (for example a system cancel when the program quits) is passed on as it is.
    virtual bool ask(const PamPrompt& prompt, SecretText& answer) = 0;

    // A message of the module (information, or an error such as a failed attempt); ignored by default.
    virtual void inform(const std::string& reason, const std::string& message, bool isError) {
        (void)reason, (void)message, (void)isError;
    }
};

} // namespace quorvel
