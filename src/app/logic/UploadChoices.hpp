#pragma once

#include "core/model/DetectedDotenvFile.hpp"
#include "core/support/Uuid.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The id of one found variable in the upload selection: the file's path, "::" and the variable's id.
// Ids are compared whole, as bytes; the path part may hold anything, "::" included.
std::string uploadChoiceId(const std::string& filePath, const Uuid& variableID);

// One selectable variable of a scan result: names only, never the value. `projectPath` and `vaultName` are
// those of the vault the upload puts it in (DetectedFileVault): its file's own folder.
struct UploadVariableChoice {
    std::string id;
    std::string fileName;
    std::string projectPath;
    std::string key;
    std::string scope;
    std::string vaultName;

    bool operator==(const UploadVariableChoice&) const = default;
};

// The choices of one vault's folder, in the group-choice order.
struct UploadProjectChoiceGroup {
    std::string projectPath;
    std::string vaultName;
    std::vector<UploadVariableChoice> choices;

    bool operator==(const UploadProjectChoiceGroup&) const = default;
};

// The same grouping as indices into the list of choices, for lists that keep the choices where they are.
struct UploadProjectGroupOrder {
    std::string projectPath;
    std::string vaultName;
    std::vector<std::size_t> choices;
};

enum class UploadDetectedViewMode { projects, allNames };

std::string_view rawValue(UploadDetectedViewMode mode);
// An exact, case-sensitive match against "projects" and "allNames".
std::optional<UploadDetectedViewMode> viewModeFromRaw(std::string_view raw);

// One choice per variable of each file, files and variables in their order; nothing merged or dropped.
// `rootName` is the name the user gave the project, the upload's fallback name of a vault.
std::vector<UploadVariableChoice> makeChoices(const std::vector<DetectedDotenvFile>& files,
                                              const std::optional<std::string>& rootName = std::nullopt);

// The files reduced to their ticked variables, in order; files left without variables are dropped.
std::vector<DetectedDotenvFile> selectedDetectedFiles(const std::vector<DetectedDotenvFile>& files,
                                                      const std::set<std::string>& selection);

// The last path component, ignoring trailing slashes; the path itself when that is empty.
std::string projectDisplayName(std::string_view projectPath);

// Grouped by exact vault folder, each group in the group-choice order (key, then file name for equal
// keys), the groups by vault name, then path, in the file manager's order: a project's nested vaults follow
// it.
std::vector<UploadProjectChoiceGroup> projectGroups(const std::vector<UploadVariableChoice>& choices);
std::vector<UploadProjectGroupOrder> projectGroupOrder(const std::vector<UploadVariableChoice>& choices);
// By key, then project path for equal keys, in the file manager's order; stable.
std::vector<UploadVariableChoice> allNamesOrder(std::vector<UploadVariableChoice> choices);
// The same order as indices into `choices`, for lists that keep the choices where they are.
std::vector<std::size_t> allNamesPermutation(const std::vector<UploadVariableChoice>& choices);

// How many of the choices are ticked; ids of no choice are not counted.
std::size_t selectedCount(const std::vector<UploadVariableChoice>& choices,
                          const std::set<std::string>& selection);
// Every choice's id: "Select All" replaces the selection with it.
std::set<std::string> selectAll(const std::vector<UploadVariableChoice>& choices);
// Adds the choices' ids; the others stay.
void selectChoices(std::set<std::string>& selection, const std::vector<UploadVariableChoice>& choices);
// Removes the choices' ids only.
void clearChoices(std::set<std::string>& selection, const std::vector<UploadVariableChoice>& choices);

} // namespace quorvel
