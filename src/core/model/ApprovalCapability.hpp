#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quorvel {

// What an approval subject asks for.
enum class ApprovalCapability { readSecrets, writeSecrets };

inline constexpr std::array<ApprovalCapability, 2> allApprovalCapabilities{ApprovalCapability::readSecrets,
                                                                           ApprovalCapability::writeSecrets};

// "read" or "write": the text that stands for the capability in stored documents and grant ids.
std::string_view storedText(ApprovalCapability capability);
// An exact, case-sensitive match against the stored texts.
std::optional<ApprovalCapability> approvalCapabilityFromStoredText(std::string_view text);

} // namespace quorvel
