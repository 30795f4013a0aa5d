#include "app/logic/UploadChoices.hpp"

#include "core/support/Text.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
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

// Each distinct text's place in the file manager's order; texts that collate the same share a place.
std::unordered_map<std::string, std::size_t> fileManagerRanks(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return text::compareInFileManagerOrder(a, b) < 0;
    });
    std::unordered_map<std::string, std::size_t> ranks;
    std::size_t rank = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0 && text::compareInFileManagerOrder(texts[i - 1], texts[i]) < 0)
            ++rank;
        ranks.emplace(texts[i], rank);
    }
    return ranks;
}

// Inside one run of collation-equal keys: the members whose keys are equal as text sort by `field`,
// in the slots they already hold.
template <typename Field>
void sortEqualKeysInRun(std::vector<UploadVariableChoice>& choices, std::size_t begin, std::size_t end,
                        Field field, const std::unordered_map<std::string, std::size_t>& fieldRanks) {
    const auto byField = [&](const UploadVariableChoice& a, const UploadVariableChoice& b) {
        return fieldRanks.at(field(a)) < fieldRanks.at(field(b));
    };
    const auto first = choices.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = choices.begin() + static_cast<std::ptrdiff_t>(end);
    if (std::all_of(first, last, [&](const auto& c) { return c.key == first->key; })) {
        std::stable_sort(first, last, byField);
        return;
    }
    std::map<std::string, std::vector<std::size_t>> slotsByKey;
    for (std::size_t i = begin; i < end; ++i)
        slotsByKey[text::toNfc(choices[i].key)].push_back(i);
    for (const auto& entry : slotsByKey) {
        const auto& slots = entry.second;
        if (slots.size() < 2)
            continue;
        std::vector<UploadVariableChoice> members;
        members.reserve(slots.size());
        for (const auto slot : slots)
            members.push_back(std::move(choices[slot]));
        std::stable_sort(members.begin(), members.end(), byField);
        for (std::size_t k = 0; k < slots.size(); ++k)
            choices[slots[k]] = std::move(members[k]);
    }
}

// The orders of the lists compare keys by collation alone; a second field decides only between keys
// that are equal as text. Sorting by such a rule in one pass is no strict weak order once case variants
// and equal keys mix, so it runs in two: a stable sort by key, then, inside each run of collation-equal
// keys, a stable sort of the members with textually equal keys, in the slots they already hold.
template <typename Field> void sortByKeyThen(std::vector<UploadVariableChoice>& choices, Field field) {
    // Each distinct text is collated once; the sorts then compare ranks.
    std::vector<std::string> keys;
    std::vector<std::string> fields;
    keys.reserve(choices.size());
    fields.reserve(choices.size());
    for (const auto& choice : choices) {
        keys.push_back(choice.key);
        fields.push_back(field(choice));
    }
    const auto rankOf = fileManagerRanks(std::move(keys));
    const auto fieldRanks = fileManagerRanks(std::move(fields));
    std::vector<std::pair<std::size_t, std::size_t>> order; // rank, position
    order.reserve(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i)
        order.emplace_back(rankOf.at(choices[i].key), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<UploadVariableChoice> sorted;
    sorted.reserve(choices.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(choices[entry.second]));
    choices = std::move(sorted);

    std::size_t runStart = 0;
    while (runStart < order.size()) {
        std::size_t runEnd = runStart + 1;
        while (runEnd < order.size() && order[runEnd].first == order[runStart].first)
            ++runEnd;
        if (runEnd - runStart > 1)
            sortEqualKeysInRun(choices, runStart, runEnd, field, fieldRanks);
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
