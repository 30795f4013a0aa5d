#include "app/logic/UploadChoices.hpp"

#include "core/support/Text.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace quorvel {

std::string uploadChoiceId(const std::string& filePath, const Uuid& variableID) {
    return filePath + "::" + variableID.toString();
}

std::string_view rawValue(UploadDetectedViewMode mode) {
    switch (mode) {
    case UploadDetectedViewMode::projects:
        return "projects";
    case UploadDetectedViewMode::allNames:
        return "allNames";
    }
    return "projects";
}

std::optional<UploadDetectedViewMode> viewModeFromRaw(std::string_view raw) {
    if (raw == "projects")
        return UploadDetectedViewMode::projects;
    if (raw == "allNames")
        return UploadDetectedViewMode::allNames;
    return std::nullopt;
}

std::vector<UploadVariableChoice> makeChoices(const std::vector<DetectedDotenvFile>& files) {
    std::size_t total = 0;
    for (const auto& file : files)
        total += file.variables.size();
    std::vector<UploadVariableChoice> choices;
    choices.reserve(total);
    for (const auto& file : files)
        for (const auto& variable : file.variables)
            choices.push_back({uploadChoiceId(file.path, variable.id), file.fileName, file.projectPath,
                               variable.key, variable.scope});
    return choices;
}

std::vector<DetectedDotenvFile> selectedDetectedFiles(const std::vector<DetectedDotenvFile>& files,
                                                      const std::set<std::string>& selection) {
    std::vector<DetectedDotenvFile> result;
    for (const auto& file : files) {
        std::vector<EnvVariable> kept;
        for (const auto& variable : file.variables)
            if (selection.contains(uploadChoiceId(file.path, variable.id)))
                kept.push_back(variable);
        if (!kept.empty())
            result.emplace_back(file.fileName, file.path, file.projectPath, std::move(kept));
    }
    return result;
}

std::string projectDisplayName(std::string_view projectPath) {
    std::string_view trimmed = projectPath;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const auto slash = trimmed.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    return last.empty() ? std::string(projectPath) : std::string(last);
}

namespace {

// The orders of the lists compare keys by collation alone; a second field decides only between keys
// that are equal as text. Sorting by such a rule in one pass is no strict weak order once case variants
// and equal keys mix, so it runs in two: a stable sort by key, then, inside each run of collation-equal
// keys, a stable sort of the members with textually equal keys, in the slots they already hold.
template <typename Field> void sortByKeyThen(std::vector<UploadVariableChoice>& choices, Field field) {
    std::stable_sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) {
        return text::compareInFileManagerOrder(a.key, b.key) < 0;
    });
    std::size_t runStart = 0;
    while (runStart < choices.size()) {
        std::size_t runEnd = runStart + 1;
        while (runEnd < choices.size() &&
               text::compareInFileManagerOrder(choices[runStart].key, choices[runEnd].key) == 0)
            ++runEnd;
        if (runEnd - runStart > 1) {
            std::vector<bool> done(runEnd - runStart, false);
            for (std::size_t i = runStart; i < runEnd; ++i) {
                if (done[i - runStart])
                    continue;
                std::vector<std::size_t> slots;
                for (std::size_t j = i; j < runEnd; ++j)
                    if (!done[j - runStart] && text::canonicallyEqual(choices[i].key, choices[j].key)) {
                        slots.push_back(j);
                        done[j - runStart] = true;
                    }
                if (slots.size() < 2)
                    continue;
                std::vector<UploadVariableChoice> members;
                members.reserve(slots.size());
                for (const auto slot : slots)
                    members.push_back(std::move(choices[slot]));
                std::stable_sort(members.begin(), members.end(), [&](const auto& a, const auto& b) {
                    return text::compareInFileManagerOrder(field(a), field(b)) < 0;
                });
                for (std::size_t k = 0; k < slots.size(); ++k)
                    choices[slots[k]] = std::move(members[k]);
            }
        }
        runStart = runEnd;
    }
}

} // namespace

std::vector<UploadProjectChoiceGroup> projectGroups(const std::vector<UploadVariableChoice>& choices) {
    // Exact paths name a group (canonical equivalence, so keyed by the NFC form), in order of first
    // appearance.
    std::vector<UploadProjectChoiceGroup> groups;
    std::unordered_map<std::string, std::size_t> groupIndex;
    for (const auto& choice : choices) {
        if (groups.empty() || groups.back().projectPath != choice.projectPath) {
            const auto [it, added] = groupIndex.try_emplace(text::toNfc(choice.projectPath), groups.size());
            if (added)
                groups.push_back({choice.projectPath, {}});
            groups[it->second].choices.push_back(choice);
            continue;
        }
        groups.back().choices.push_back(choice);
    }
    for (auto& group : groups)
        sortByKeyThen(group.choices,
                      [](const UploadVariableChoice& c) -> const std::string& { return c.fileName; });

    struct Keyed {
        std::string displayName;
        UploadProjectChoiceGroup group;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(groups.size());
    for (auto& group : groups)
        keyed.push_back({projectDisplayName(group.projectPath), std::move(group)});
    // Display name, then the full path, then code points: a total order, so equal names never depend on
    // the order the scan produced.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int byName = text::compareInFileManagerOrder(a.displayName, b.displayName); byName != 0)
            return byName < 0;
        if (const int byPath = text::compareInFileManagerOrder(a.group.projectPath, b.group.projectPath);
            byPath != 0)
            return byPath < 0;
        return text::canonicalLess(a.group.projectPath, b.group.projectPath);
    });
    std::vector<UploadProjectChoiceGroup> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed)
        result.push_back(std::move(entry.group));
    return result;
}

std::vector<UploadVariableChoice> allNamesOrder(std::vector<UploadVariableChoice> choices) {
    sortByKeyThen(choices, [](const UploadVariableChoice& c) -> const std::string& { return c.projectPath; });
    return choices;
}

std::size_t selectedCount(const std::vector<UploadVariableChoice>& choices,
                          const std::set<std::string>& selection) {
    return static_cast<std::size_t>(std::count_if(
        choices.begin(), choices.end(), [&](const auto& choice) { return selection.contains(choice.id); }));
}

std::set<std::string> selectAll(const std::vector<UploadVariableChoice>& choices) {
    std::set<std::string> ids;
    for (const auto& choice : choices)
        ids.insert(choice.id);
    return ids;
}

void selectChoices(std::set<std::string>& selection, const std::vector<UploadVariableChoice>& choices) {
    for (const auto& choice : choices)
        selection.insert(choice.id);
}

void clearChoices(std::set<std::string>& selection, const std::vector<UploadVariableChoice>& choices) {
    for (const auto& choice : choices)
        selection.erase(choice.id);
}

} // namespace quorvel
