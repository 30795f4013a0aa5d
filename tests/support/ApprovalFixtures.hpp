#pragma once

#include "core/model/ApprovalSubject.hpp"
#include "core/support/Date.hpp"

namespace quorvel::testing {

// A vault and a moment that the approval tests share.
inline const Uuid approvalVault = *Uuid::parse("0A1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F");
inline const Date approvalMoment = makeUtcDate(2026, 5, 6, 7, 8, 9);

// A fully scoped subject: the vault, the key "K", standard output and the command "export", no requester.
inline ApprovalSubject exportSubject(ApprovalCapability capability) {
    return ApprovalSubject(capability, approvalVault, std::vector<std::string>{"K"},
                           ApprovalDestination::standardOutput(), std::nullopt, std::string("export"));
}

} // namespace quorvel::testing
