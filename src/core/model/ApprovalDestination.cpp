/*
 * Gives destination kinds their stored texts and reads them back by trying each kind in allKinds.
 * It also builds a destination's grant-id text and its equality, in both of which only a file
 * carries a path.
 */
#include "core/model/ApprovalDestination.hpp"

#include "core/model/Equality.hpp"

namespace quorvel {

namespace {

// Every kind, in the order that the reverse lookup tries them.
constexpr ApprovalDestination::Kind allKinds[] = {
    ApprovalDestination::Kind::file, ApprovalDestination::Kind::standardOutput,
    ApprovalDestination::Kind::clipboard, ApprovalDestination::Kind::app};

} // namespace

std::string_view storedText(ApprovalDestination::Kind kind) {
    switch (kind) {
    case ApprovalDestination::Kind::file:
        return "file";
    case ApprovalDestination::Kind::standardOutput:
        return "stdout";
    case ApprovalDestination::Kind::clipboard:
        return "clipboard";
    case ApprovalDestination::Kind::app:
        return "app";
    }
    return "stdout";
}

std::optional<ApprovalDestination::Kind> approvalDestinationKindFromStoredText(std::string_view text) {
    for (const auto kind : allKinds)
        if (storedText(kind) == text)
            return kind;
    return std::nullopt;
}

std::string ApprovalDestination::idText() const {
    if (kind == Kind::file)
        return "file:" + path;
    // Other kinds ignore any path they hold, so only the kind's text appears.
    return std::string(storedText(kind));
}

bool operator==(const ApprovalDestination& a, const ApprovalDestination& b) {
    if (a.kind != b.kind)
        return false;
    // Paths of non-file kinds play no part, so two clipboard destinations with different leftover
    // paths compare equal.
    return a.kind != ApprovalDestination::Kind::file || equality::same(a.path, b.path);
}

} // namespace quorvel
