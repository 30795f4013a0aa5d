#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Where exported values go: a file, standard output, the clipboard or the program itself.
struct ApprovalDestination {
    enum class Kind { file, standardOutput, clipboard, app };

    Kind kind = Kind::standardOutput;
    // The file's path for `file`, stored as given (not trimmed, not expanded); unused for the other kinds.
    std::string path;

    static ApprovalDestination file(std::string path) { return {Kind::file, std::move(path)}; }
    static ApprovalDestination standardOutput() { return {Kind::standardOutput, {}}; }
    static ApprovalDestination clipboard() { return {Kind::clipboard, {}}; }
    static ApprovalDestination app() { return {Kind::app, {}}; }

    // "stdout", "clipboard", "app", or "file:" followed by the path: the destination's part of a grant id.
    std::string idText() const;

    // Same kind and, for a file, canonically equal paths.
    friend bool operator==(const ApprovalDestination& a, const ApprovalDestination& b);
};

// "file", "stdout", "clipboard" or "app": the kind's text in stored documents.
std::string_view storedText(ApprovalDestination::Kind kind);
// An exact, case-sensitive match against the stored texts.
std::optional<ApprovalDestination::Kind> approvalDestinationKindFromStoredText(std::string_view text);

} // namespace quorvel
