/*
 * Builds the export sheet's value-free view of a vault and keeps the sheet's ticks honest against
 * it. The count, the enable rule and the label use only ticks that name a row, and the keys handed
 * on are read from the full vault in its order.
 */
#include "app/logic/ExportSelection.hpp"

namespace quorvel {

ExportVault exportProjection(const EnvVault& vault) {
    // Values are never copied: each row takes only the id, the key and the scope.
    ExportVault projection{vault.name, vault.projectPath, {}};
    projection.rows.reserve(vault.variables.size());
    for (const auto& variable : vault.variables)
        projection.rows.push_back({variable.id, variable.key, variable.scope});
    return projection;
}

std::size_t exportSelectedCount(const ExportVault* vault, const std::set<Uuid>& selection) {
    if (!vault)
        return 0;
    // Ids are unique per vault, but a count of distinct ticked ids holds even if they were not.
    std::set<Uuid> ticked;
    for (const auto& row : vault->rows)
        if (selection.contains(row.id))
            ticked.insert(row.id);
    return ticked.size();
}

bool canExport(const ExportVault* vault, const std::set<Uuid>& selection) {
    return exportSelectedCount(vault, selection) >= 1;
}

std::string exportCountText(const ExportVault* vault, const std::set<Uuid>& selection) {
    // Without a vault both numbers are 0: "0 of 0 selected".
    const std::size_t total = vault ? vault->rows.size() : 0;
    return std::to_string(exportSelectedCount(vault, selection)) + " of " + std::to_string(total) +
           " selected";
}

std::set<Uuid> exportSelectAll(const ExportVault* vault) {
    std::set<Uuid> ids;
    if (vault)
        for (const auto& row : vault->rows)
            ids.insert(row.id);
    return ids;
}

std::vector<std::string> selectedExportKeys(const EnvVault* vault, const std::set<Uuid>& selection) {
    std::vector<std::string> keys;
    if (vault)
        for (const auto& variable : vault->variables)
            if (selection.contains(variable.id))
                keys.push_back(variable.key);
    return keys;
}

std::set<Uuid> prunedExportSelection(const EnvVault* vault, const std::set<Uuid>& selection) {
    std::set<Uuid> kept;
    if (vault)
        for (const auto& variable : vault->variables)
            if (selection.contains(variable.id))
                kept.insert(variable.id);
    return kept;
}

} // namespace quorvel
