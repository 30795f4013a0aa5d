/*
 * Turns scanned .env files into selectable upload choices, keeps ticks as a set of choice ids, and
 * orders choices for the two views. projectGroupOrder groups choices by vault folder and sorts
 * both groups and members, and projectGroups copies the choices into that order.
 * allNamesPermutation sorts all choices by key, then project path, and allNamesOrder applies that
 * permutation. Both orders first compute per-choice collation ranks and NFC classes, so the sorts
 * compare integers. selectedDetectedFiles rebuilds each id to map the selection back onto the
 * files.
 */
#include "app/logic/UploadChoices.hpp"

#include "core/model/DetectedFileVault.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_map>

namespace quorvel {

// makeChoices and selectedDetectedFiles both build ids here, so a selection taken from choices
// matches the variables of the files they came from.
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
    // Reached only for a value outside the enumerators, which falls back to projects.
    return "projects";
}

std::optional<UploadDetectedViewMode> viewModeFromRaw(std::string_view raw) {
    if (raw == "projects")
        return UploadDetectedViewMode::projects;
    if (raw == "allNames")
        return UploadDetectedViewMode::allNames;
    return std::nullopt;
}

std::vector<UploadVariableChoice> makeChoices(const std::vector<DetectedDotenvFile>& files,
                                              const std::optional<std::string>& rootName) {
    // Counting first lets the choice list be reserved once.
    std::size_t total = 0;
    for (const auto& file : files)
        total += file.variables.size();
    std::vector<UploadVariableChoice> choices;
    choices.reserve(total);
    for (const auto& file : files) {
        if (file.variables.empty())
            continue;
        const DetectedFileVault vault = DetectedFileVault::of(file, rootName);
        for (const auto& variable : file.variables)
            choices.push_back({uploadChoiceId(file.path, variable.id), file.fileName, vault.projectPath,
                               variable.key, variable.scope, vault.name});
    }
    return choices;
}

std::vector<DetectedDotenvFile> selectedDetectedFiles(const std::vector<DetectedDotenvFile>& files,
                                                      const std::set<std::string>& selection) {
    std::vector<DetectedDotenvFile> result;
    for (const auto& file : files) {
        // Kept variables stay in file order. The file's multi-line values are carried over whole.
        std::vector<EnvVariable> kept;
        for (const auto& variable : file.variables)
            if (selection.contains(uploadChoiceId(file.path, variable.id)))
                kept.push_back(variable);
        if (!kept.empty())
            result.emplace_back(file.fileName, file.path, file.projectPath, std::move(kept),
                                file.multiLineValues);
    }
    return result;
}

std::string projectDisplayName(std::string_view projectPath) {
    std::string_view trimmed = projectPath;
    // Trailing slashes are stripped, but a lone "/" is kept. "/a/b//" becomes "/a/b" and gives
    // "b". "/" leaves nothing after its slash, so "/" itself is returned, and "" returns "".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const auto slash = trimmed.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    return last.empty() ? std::string(projectPath) : std::string(last);
}

namespace {

// Each text's place in the file manager's order; texts that collate the same share a place. Each
// distinct text is collated once, into a sort key; the sorts then compare numbers.
std::vector<std::size_t> fileManagerRanks(const std::vector<std::string_view>& texts) {
    std::unordered_map<std::string_view, std::size_t> distinctIndex;
    distinctIndex.reserve(texts.size());
    std::vector<std::size_t> distinctOf;
    distinctOf.reserve(texts.size());
    std::vector<std::string> sortKeys;
    for (const auto text : texts) {
        // Repeated texts reuse the index of their first occurrence, so each distinct text is
        // collated only once.
        const auto [it, added] = distinctIndex.try_emplace(text, sortKeys.size());
        if (added)
            sortKeys.push_back(text::fileManagerSortKey(text));
        distinctOf.push_back(it->second);
    }
    std::vector<std::size_t> byKey(sortKeys.size());
    for (std::size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = i;
    // Orders the distinct texts by sort key, then hands out dense ranks. If the distinct texts'
    // keys are k2, k1, k2 with k1 < k2, their ranks are 1, 0, 1.
    std::sort(byKey.begin(), byKey.end(),
              [&](std::size_t a, std::size_t b) { return sortKeys[a] < sortKeys[b]; });
    std::vector<std::size_t> distinctRank(sortKeys.size());
    std::size_t rank = 0;
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        // The rank grows only when the key differs from the previous one in sorted order.
        if (i > 0 && sortKeys[byKey[i - 1]] != sortKeys[byKey[i]])
            ++rank;
        distinctRank[byKey[i]] = rank;
    }
    std::vector<std::size_t> ranks;
    ranks.reserve(texts.size());
    for (const auto distinct : distinctOf)
        ranks.push_back(distinctRank[distinct]);
    return ranks;
}

// Each text's class of canonically equal texts (equal NFC forms).
std::vector<std::size_t> canonicalClasses(const std::vector<std::string_view>& texts) {
    std::unordered_map<std::string_view, std::size_t> distinctClass;
    distinctClass.reserve(texts.size());
    std::unordered_map<std::string, std::size_t> classOfNfc;
    std::vector<std::size_t> classes;
    classes.reserve(texts.size());
    for (const auto text : texts) {
        auto it = distinctClass.find(text);
        if (it == distinctClass.end()) {
            // Each new raw text is normalized once. NFC forms get class numbers in order of first
            // appearance, taken from the map's size before insertion, so spellings that normalize
            // alike share a class.
            const auto [nfc, added] = classOfNfc.try_emplace(text::toNfc(text), classOfNfc.size());
            it = distinctClass.emplace(text, nfc->second).first;
        }
        classes.push_back(it->second);
    }
    return classes;
}

// The views point into the choices' strings and stay valid only while those choices are alive and
// unchanged.
template <typename Field>
std::vector<std::string_view> fieldOf(const std::vector<UploadVariableChoice>& choices, Field field) {
    std::vector<std::string_view> texts;
    texts.reserve(choices.size());
    for (const auto& choice : choices)
        texts.push_back(field(choice));
    return texts;
}

// The per-choice ranks and classes the list orders compare, computed once for all choices.
struct ChoiceOrderKeys {
    std::vector<std::size_t> keyRank;
    std::vector<std::size_t> keyClass;
    std::vector<std::size_t> tieRank;

    // Keys get both a collation rank and an NFC class, while the tie field needs only a rank. All
    // three vectors are indexed by choice position in the full list.
    template <typename Field>
    ChoiceOrderKeys(const std::vector<UploadVariableChoice>& choices, Field tieField) {
        const auto keys =
            fieldOf(choices, [](const UploadVariableChoice& c) -> const std::string& { return c.key; });
        keyRank = fileManagerRanks(keys);
        keyClass = canonicalClasses(keys);
        tieRank = fileManagerRanks(fieldOf(choices, tieField));
    }
};

// The list orders compare keys by collation alone; the tie field decides only between keys that are
// equal as text. Sorting by such a rule in one pass is no strict weak order once case variants and
// equal keys mix, so it runs in two: a stable sort by key, then, inside each run of collation-equal
// keys, a stable sort of the members with textually equal keys, in the slots they already hold.
// `order` holds indices of choices and is sorted in place.
void sortByKeyThenTie(std::vector<std::size_t>& order, const ChoiceOrderKeys& keys) {
    // The stable key sort keeps input order among keys that collate equal, and the second pass
    // relies on that.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys.keyRank[a] < keys.keyRank[b]; });
    const auto byTie = [&](std::size_t a, std::size_t b) { return keys.tieRank[a] < keys.tieRank[b]; };
    std::vector<std::size_t> slots;
    std::vector<std::size_t> members;
    std::size_t runStart = 0;
    while (runStart < order.size()) {
        std::size_t runEnd = runStart + 1;
        // Collects a run of choices whose keys collate equal. A run of one needs no further
        // ordering.
        while (runEnd < order.size() && keys.keyRank[order[runEnd]] == keys.keyRank[order[runStart]])
            ++runEnd;
        const auto first = order.begin() + static_cast<std::ptrdiff_t>(runStart);
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(runEnd);
        if (runEnd - runStart > 1) {
            const auto firstClass = keys.keyClass[*first];
            // When every key in the run is canonically equal, the whole run is ordered by the tie
            // field.
            if (std::all_of(first, last, [&](std::size_t i) { return keys.keyClass[i] == firstClass; })) {
                std::stable_sort(first, last, byTie);
            } else {
                // Otherwise each canonical class is gathered with the slots it holds, sorted by
                // tie, and written back into those same slots. Suppose Env and env collate equal,
                // and slots hold Env(tie 2), env(tie 0), Env(tie 1). Slots 0 and 2 then receive
                // Env(tie 1) and Env(tie 2), while env stays in slot 1.
                std::vector<bool> done(runEnd - runStart, false);
                for (std::size_t start = runStart; start < runEnd; ++start) {
                    if (done[start - runStart])
                        continue;
                    const auto cls = keys.keyClass[order[start]];
                    slots.clear();
                    members.clear();
                    for (std::size_t k = start; k < runEnd; ++k)
                        if (keys.keyClass[order[k]] == cls) {
                            done[k - runStart] = true;
                            slots.push_back(k);
                            members.push_back(order[k]);
                        }
                    std::stable_sort(members.begin(), members.end(), byTie);
                    for (std::size_t k = 0; k < slots.size(); ++k)
                        order[slots[k]] = members[k];
                }
            }
        }
        runStart = runEnd;
    }
}

std::vector<std::size_t> identityOrder(std::size_t size) {
    std::vector<std::size_t> order(size);
    for (std::size_t i = 0; i < size; ++i)
        order[i] = i;
    return order;
}

} // namespace

// The tie field is the file name, so equal keys inside a group are ordered by file.
std::vector<UploadProjectGroupOrder> projectGroupOrder(const std::vector<UploadVariableChoice>& choices) {
    // Ranks over all choices keep their order inside every group.
    const ChoiceOrderKeys keys(
        choices, [](const UploadVariableChoice& c) -> const std::string& { return c.fileName; });

    // Exact paths name a group (canonical equivalence, so keyed by the NFC form), in order of first
    // appearance; each group holds its members' indices in input order.
    std::vector<UploadProjectGroupOrder> groups;
    std::unordered_map<std::string, std::size_t> groupIndex;
    std::size_t current = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The NFC lookup runs only when the path differs from the current group's stored path. A
        // canonically equal spelling, or a path seen earlier, rejoins its existing group.
        if (groups.empty() || groups[current].projectPath != choices[i].projectPath) {
            const auto [it, added] =
                groupIndex.try_emplace(text::toNfc(choices[i].projectPath), groups.size());
            if (added)
                groups.push_back({choices[i].projectPath, choices[i].vaultName, {}});
            current = it->second;
        }
        groups[current].choices.push_back(i);
    }
    // Member indices point into the whole choice list, so the ranks computed over all choices
    // apply directly.
    for (auto& group : groups)
        sortByKeyThenTie(group.choices, keys);

    // Vault name, then the full path, then code points: a total order, so equal names never depend on the
    // order the scan produced.
    std::vector<std::string_view> names;
    std::vector<std::string_view> paths;
    for (const auto& group : groups) {
        names.push_back(group.vaultName);
        paths.push_back(group.projectPath);
    }
    // Group names and paths are ranked separately so the comparator below only compares integers
    // before its last, code-point tie.
    const auto nameRank = fileManagerRanks(names);
    const auto pathRank = fileManagerRanks(paths);
    auto order = identityOrder(groups.size());
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (nameRank[a] != nameRank[b])
            return nameRank[a] < nameRank[b];
        if (pathRank[a] != pathRank[b])
            return pathRank[a] < pathRank[b];
        return text::canonicalLess(paths[a], paths[b]);
    });
    std::vector<UploadProjectGroupOrder> sorted;
    sorted.reserve(groups.size());
    // Groups are moved out, which leaves the unsorted vector with emptied entries that are not
    // read again.
    for (const auto g : order)
        sorted.push_back(std::move(groups[g]));
    return sorted;
}

std::vector<UploadProjectChoiceGroup> projectGroups(const std::vector<UploadVariableChoice>& choices) {
    std::vector<UploadProjectChoiceGroup> result;
    // Each group's indices are replaced with copies of the choices, kept in the same order.
    for (auto& group : projectGroupOrder(choices)) {
        result.push_back({std::move(group.projectPath), std::move(group.vaultName), {}});
        result.back().choices.reserve(group.choices.size());
        for (const auto i : group.choices)
            result.back().choices.push_back(choices[i]);
    }
    return result;
}

std::vector<std::size_t> allNamesPermutation(const std::vector<UploadVariableChoice>& choices) {
    // The tie field is the project path, so equal keys are ordered by folder.
    const ChoiceOrderKeys keys(
        choices, [](const UploadVariableChoice& c) -> const std::string& { return c.projectPath; });
    auto order = identityOrder(choices.size());
    sortByKeyThenTie(order, keys);
    return order;
}

// order[i] is the index of the choice that belongs in slot i. Take order [2,0,1] as an example. c0
// is held, slot 0 takes c2, slot 2 takes c1, and slot 1, whose source is the start, takes c0. The
// result is c2, c0, c1.
std::vector<UploadVariableChoice> allNamesOrder(std::vector<UploadVariableChoice> choices) {
    // Applied in place, cycle by cycle: a second list of every choice would cost more than the sort.
    const auto order = allNamesPermutation(choices);
    std::vector<bool> placed(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        // Fixed points, and slots already filled by an earlier cycle, are skipped.
        if (placed[start] || order[start] == start)
            continue;
        auto held = std::move(choices[start]);
        std::size_t slot = start;
        while (order[slot] != start) {
            choices[slot] = std::move(choices[order[slot]]);
            placed[slot] = true;
            slot = order[slot];
        }
        choices[slot] = std::move(held);
        placed[slot] = true;
    }
    return choices;
}

std::size_t selectedCount(const std::vector<UploadVariableChoice>& choices,
                          const std::set<std::string>& selection) {
    // Counts choices rather than selection entries, so ids in the selection that match no choice
    // add nothing.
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
