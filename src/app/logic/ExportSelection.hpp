#pragma once

#include "core/model/EnvVault.hpp"
#include "core/support/Uuid.hpp"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

// What the export sheet may see of a vault: names, never values.
struct ExportRow {
    Uuid id;
    std::string key;
    std::string scope;
    bool operator==(const ExportRow&) const = default;
};

struct ExportVault {
    std::string name;
    std::string projectPath;
    std::vector<ExportRow> rows;
    bool operator==(const ExportVault&) const = default;
};

ExportVault exportProjection(const EnvVault& vault);

// The ticks that name a variable of the vault. Only these count and enable the export: a tick that matches
// nothing must never turn into an empty key list, which the core reads as "every variable".
std::size_t exportSelectedCount(const ExportVault* vault, const std::set<Uuid>& selection);
bool canExport(const ExportVault* vault, const std::set<Uuid>& selection);
// "<ticked> of <variables> selected".
std::string exportCountText(const ExportVault* vault, const std::set<Uuid>& selection);
// Every variable of the vault; nothing without a vault.
std::set<Uuid> exportSelectAll(const ExportVault* vault);
// The keys of the ticked variables, in the vault's order.
std::vector<std::string> selectedExportKeys(const EnvVault* vault, const std::set<Uuid>& selection);
// The selection without ids that are no variable of the vault (empty without a vault).
std::set<Uuid> prunedExportSelection(const EnvVault* vault, const std::set<Uuid>& selection);

} // namespace quorvel
