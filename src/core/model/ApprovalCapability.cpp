/*
 * Maps each approval capability to and from its stored text; the reverse lookup tries every
 * capability in turn, so both directions stay in step.
 */
#include "core/model/ApprovalCapability.hpp"

namespace quorvel {

std::string_view storedText(ApprovalCapability capability) {
    switch (capability) {
    case ApprovalCapability::readSecrets:
        return "read";
    case ApprovalCapability::writeSecrets:
        return "write";
    }
    // Reached only for a value outside the enumerators.
    return "read";
}

std::optional<ApprovalCapability> approvalCapabilityFromStoredText(std::string_view text) {
    for (const auto capability : allApprovalCapabilities)
        if (storedText(capability) == text)
            return capability;
    return std::nullopt;
}

} // namespace quorvel
