#pragma once

#include "core/model/ApprovalCapability.hpp"
#include "core/model/ApprovalDestination.hpp"
#include "core/support/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// What one access to secret values asks for: the capability and, optionally, the vault, the keys,
// the destination, who asks and through which command. An absent field is distinct from an empty one.
struct ApprovalSubject {
    ApprovalCapability capability;
    std::optional<Uuid> vaultID;
    std::optional<std::vector<std::string>> keySet;
    std::optional<ApprovalDestination> destination;
    std::optional<std::string> requester;
    std::optional<std::string> command;

    // Normalises: the key set is reduced to its distinct entries (canonical equivalence) and sorted
    // (code-point order of the NFC forms), an empty list staying empty; requester and command are trimmed
    // of whitespace and newlines and become absent when nothing is left. The other fields are kept as given.
    // A subject read from a document is not normalised: assign its fields after building it from the
    // capability.
    ApprovalSubject(ApprovalCapability capability, std::optional<Uuid> vaultID = {},
                    std::optional<std::vector<std::string>> keySet = {},
                    std::optional<ApprovalDestination> destination = {},
                    std::optional<std::string> requester = {}, std::optional<std::string> command = {});

    // Any field besides the capability is present (an empty key set included).
    bool isScoped() const;

    // All six fields equal; key sets element by element in their order, texts by canonical equivalence.
    friend bool operator==(const ApprovalSubject& a, const ApprovalSubject& b);
};

} // namespace quorvel
