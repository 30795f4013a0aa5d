/*
 * Checks how files found by a dotenv scan become upload choices and back again. There is one
 * choice per variable, with an id made of the file path, "::" and the variable's uuid. The tests
 * also cover grouping by the folder each file's vault will have, the sort order inside and across
 * groups, and the helpers that add, clear and count ticks. Selections are plain sets of ids, so
 * ids from an older scan can sit in them, and the counts must ignore those.
 */
#include "app/logic/UploadChoices.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Builds a variable with a fresh id, a placeholder value and a fixed date; the scope defaults to
// project.
EnvVariable variable(const std::string& key, const std::string& scope = "project") {
    return EnvVariable{Uuid::random(), key, "fake-value", scope, makeUtcDate(2025, 1, 5)};
}

// The file path is the project path plus the file name, so each file sits directly in its project
// folder.
DetectedDotenvFile file(const std::string& projectPath, const std::string& fileName,
                        std::vector<std::string> keys) {
    std::vector<EnvVariable> variables;
    for (const auto& key : keys)
        variables.push_back(variable(key));
    return DetectedDotenvFile(fileName, projectPath + "/" + fileName, projectPath, std::move(variables));
}

std::vector<std::string> keysOf(const std::vector<UploadVariableChoice>& choices) {
    std::vector<std::string> keys;
    for (const auto& choice : choices)
        keys.push_back(choice.key);
    return keys;
}

TEST(UploadChoices, OneChoicePerVariableWithPathAndUppercaseIdNoValues) {
    // Duplicate keys in one file give two choices, told apart by their variable ids. A file with
    // no variables adds no choice.
    const auto a = file("/w/app", ".env", {"API_KEY", "API_KEY"});
    const auto empty = file("/w/app", ".env.local", {});
    const auto b = file("/w/lib", ".env", {"API_KEY"});
    const auto choices = makeChoices({a, empty, b});

    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].id, "/w/app/.env::" + a.variables[0].id.toString());
    EXPECT_EQ(choices[1].id, "/w/app/.env::" + a.variables[1].id.toString());
    EXPECT_EQ(choices[2].id, "/w/lib/.env::" + b.variables[0].id.toString());
    // The uuid text fills the last 36 characters of the id.
    EXPECT_EQ(choices[0].id.substr(choices[0].id.size() - 36), a.variables[0].id.toString());
    // The fields are id, file name, project path, key, scope and vault name, here lib, the last
    // folder of the project path.
    EXPECT_EQ(choices[2],
              (UploadVariableChoice{choices[2].id, ".env", "/w/lib", "API_KEY", "project", "lib"}));
    for (const auto& choice : choices)
        EXPECT_EQ(choice.id.find("fake-value"), std::string::npos);
    EXPECT_TRUE(makeChoices({}).empty());
}

TEST(UploadChoices, SelectedFilesKeepTickedVariablesInOrderAndDropEmptyFiles) {
    // A path holding "::" and bytes that are no UTF-8: the id stays byte-exact.
    auto odd = file("/w/a::b\xff", ".env", {"ONE", "TWO", "THREE"});
    auto other = file("/w/other", ".env", {"FOUR"});
    // The third variable is listed before the first, plus an id for a file no longer scanned. Both
    // real ids are built through uploadChoiceId.
    std::set<std::string> selection{uploadChoiceId(odd.path, odd.variables[2].id),
                                    uploadChoiceId(odd.path, odd.variables[0].id),
                                    "/w/gone/.env::" + Uuid::random().toString()};

    // Only files with a ticked variable survive. They keep their path and project path, and their
    // variables stay in file order, not selection order.
    const auto selected = selectedDetectedFiles({odd, other}, selection);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].path, odd.path);
    EXPECT_EQ(selected[0].projectPath, odd.projectPath);
    ASSERT_EQ(selected[0].variables.size(), 2u);
    EXPECT_EQ(selected[0].variables[0], odd.variables[0]);
    EXPECT_EQ(selected[0].variables[1], odd.variables[2]);
    EXPECT_TRUE(selectedDetectedFiles({odd, other}, {}).empty());
}

TEST(UploadChoices, ViewModeRawValuesMatchExactly) {
    // Raw values must match case and spacing exactly; anything else gives no mode.
    EXPECT_EQ(viewModeFromRaw("projects"), UploadDetectedViewMode::projects);
    EXPECT_EQ(viewModeFromRaw("allNames"), UploadDetectedViewMode::allNames);
    for (const auto* raw : {"Projects", "allnames", "", "all names"})
        EXPECT_EQ(viewModeFromRaw(raw), std::nullopt) << raw;
    EXPECT_EQ(rawValue(UploadDetectedViewMode::allNames), "allNames");
}

TEST(UploadChoices, DisplayNameIsTheLastComponent) {
    // Trailing slashes are dropped before the last component is taken. A path that is empty or
    // made only of slashes comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/w/app", "app"}, {"/w/app/", "app"}, {"/w/app//", "app"}, {"/", "/"},
        {"", ""},          {"app", "app"},     {"//", "//"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(projectDisplayName(path), name) << path;
}

// One sort case: the input keys in file order, and the order both views must show.
struct OrderCase {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> expected;
};

TEST(UploadChoices, KeysFollowTheFileManagerOrder) {
    // Keys sort ignoring case, with digit runs compared by value, so KEY2 precedes KEY10. Keys
    // that are equal ignoring case keep their input order. An underscore sorts before digits, and
    // digits sort before letters.
    const std::vector<OrderCase> cases = {
        {"case-insensitive and numeric",
         {"b", "KEY10", "KEY2", "A_B", "AB", "Z", "a"},
         {"a", "A_B", "AB", "b", "KEY2", "KEY10", "Z"}},
        {"digit runs by value", {"PORT_100", "PORT_20", "PORT_3"}, {"PORT_3", "PORT_20", "PORT_100"}},
        {"case variants keep their input order",
         {"api_key", "API_KEY", "Api_Key"},
         {"api_key", "API_KEY", "Api_Key"}},
        {"underscore before digits and letters", {"A1", "AB", "A_"}, {"A_", "A1", "AB"}},
    };
    for (const auto& c : cases) {
        std::vector<DetectedDotenvFile> files{file("/w/app", ".env", c.keys)};
        // The grouped view and the all-names view must apply the same key order.
        const auto groups = projectGroups(makeChoices(files));
        ASSERT_EQ(groups.size(), 1u) << c.name;
        EXPECT_EQ(keysOf(groups[0].choices), c.expected) << c.name;
        EXPECT_EQ(keysOf(allNamesOrder(makeChoices(files))), c.expected) << c.name;
    }
}

TEST(UploadChoices, EqualKeysAreOrderedByFileNameOrProjectPathOnly) {
    // The file name decides only between keys that are equal as text: the case variant stays where the
    // key comparison left it, between the two exact matches.
    const auto local = file("/w/app", ".env.local", {"API_KEY"});
    const auto lower = file("/w/app", ".env.test", {"api_key"});
    const auto env = file("/w/app", ".env", {"API_KEY"});
    const auto groups = projectGroups(makeChoices({local, lower, env}));
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> files;
    for (const auto& choice : groups[0].choices)
        files.push_back(choice.fileName + ":" + choice.key);
    EXPECT_EQ(files, (std::vector<std::string>{".env:API_KEY", ".env.test:api_key", ".env.local:API_KEY"}));

    // The same key in two projects: listed once in each group, twice in all names, by project path.
    const auto app10 = file("/w/app10", ".env", {"TOKEN"});
    const auto app2 = file("/w/app2", ".env", {"TOKEN"});
    // Project paths compare digit runs by value, so /w/app2 comes before /w/app10 although it was
    // given second.
    const auto all = allNamesOrder(makeChoices({app10, app2}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].projectPath, "/w/app2");
    EXPECT_EQ(all[1].projectPath, "/w/app10");

    // In all names likewise: the exact matches trade slots by project path around the case variant.
    const auto mixed = allNamesOrder(
        makeChoices({file("/w/b", ".env", {"API_KEY"}), file("/w/a", ".env", {"api_key", "API_KEY"})}));
    std::vector<std::string> rows;
    for (const auto& choice : mixed)
        rows.push_back(choice.projectPath + ":" + choice.key);
    EXPECT_EQ(rows, (std::vector<std::string>{"/w/a:API_KEY", "/w/a:api_key", "/w/b:API_KEY"}));
}

TEST(UploadChoices, GroupsByExactPathOrderedByDisplayNameThenPath) {
    const std::vector<DetectedDotenvFile> files = {
        file("/w/app10", ".env", {"A"}),       file("/w/b/app", ".env", {"B"}),
        file("/w/app2", ".env", {"C"}),        file("/w/Beta", ".env", {"D"}),
        file("/w/alpha", ".env", {"E"}),       file("/w/a/app", ".env", {"F"}),
        file("/w/alpha", ".env.local", {"G"}), file("/w/a/app/", ".env", {"H"}),
        file("/w/none", ".env", {}),
    };
    // Groups are keyed by exact project path, so /w/a/app and /w/a/app/ stay apart even though
    // both display as app. The file with no variables forms no group, and the two files in
    // /w/alpha share one.
    const auto groups = projectGroups(makeChoices(files));
    std::vector<std::string> paths;
    for (const auto& group : groups)
        paths.push_back(group.projectPath);
    // Groups are ordered by display name, ignoring case and comparing numbers by value. The full
    // path breaks ties between equal names, as the three app groups show.
    EXPECT_EQ(paths, (std::vector<std::string>{"/w/alpha", "/w/a/app", "/w/a/app/", "/w/b/app", "/w/app2",
                                               "/w/app10", "/w/Beta"}));
    EXPECT_EQ(keysOf(groups[0].choices), (std::vector<std::string>{"E", "G"}));

    // The order does not depend on the order the scan produced.
    auto reversed = files;
    // Reversing the scan order must give the same order, so the sort needs a complete tie-break.
    std::reverse(reversed.begin(), reversed.end());
    std::vector<std::string> again;
    for (const auto& group : projectGroups(makeChoices(reversed)))
        again.push_back(group.projectPath);
    EXPECT_EQ(again, paths);
}

// A file below its project's folder is shown under the vault the upload puts it in: its own folder's,
// named after the project and the folder; a project's vaults follow one another.
TEST(UploadChoices, NestedFilesAreGroupedUnderTheVaultOfTheirOwnFolder) {
    // Every file keeps the project path /w/mono while its own folder varies, as a scan reports
    // files below a project root.
    const auto nested = [](const std::string& folder, const std::string& fileName, const std::string& key) {
        return DetectedDotenvFile(fileName, folder + "/" + fileName, "/w/mono",
                                  {{Uuid::random(), key, "fake-value", "project", currentDate()}});
    };
    const std::vector<DetectedDotenvFile> files = {
        nested("/w/mono", ".env", "A"),
        nested("/w/mono/api", ".env", "B"),
        nested("/w/mono/api", ".env.local", "C"),
        nested("/w/mono/services/b", ".env", "D"),
        nested("/w/mono/services/a", ".env", "E"),
        file("/w/lib", ".env", {"F"}),
    };
    std::vector<std::string> groups;
    // Each row is the vault name, group path, first key and choice count. Nested folders are named
    // after the project and the relative folder, and services/a sorts before services/b although
    // it was scanned later.
    for (const auto& group : projectGroups(makeChoices(files, std::string("Typed"))))
        groups.push_back(group.vaultName + " " + group.projectPath + ":" + keysOf(group.choices).front() +
                         std::to_string(group.choices.size()));
    EXPECT_EQ(groups, (std::vector<std::string>{"lib /w/lib:F1", "mono /w/mono:A1", "mono/api /w/mono/api:B2",
                                                "mono/services/a /w/mono/services/a:E1",
                                                "mono/services/b /w/mono/services/b:D1"}));
    // The name the user gave is the name of a project whose folder has none.
    EXPECT_EQ(makeChoices({file("/", ".env", {"R"})}, std::string(" Typed ")).at(0).vaultName, "Typed");
    // With no typed name, a folder that has no name gets the fixed default.
    EXPECT_EQ(makeChoices({file("/", ".env", {"R"})}).at(0).vaultName, "Imported Project");
}

TEST(UploadChoices, SelectAddsClearRemovesSelectAllReplaces) {
    const auto app = makeChoices({file("/w/app", ".env", {"A", "B"})});
    const auto lib = makeChoices({file("/w/lib", ".env", {"C"})});
    // All choices of both projects; used to show that counts ignore ids from other scans.
    auto all = app;
    all.insert(all.end(), lib.begin(), lib.end());
    const std::string foreign = "/w/old/.env::" + Uuid::random().toString();

    // Starts with a foreign id and lib's choice. Selecting app adds its two ids and leaves the
    // others in place.
    std::set<std::string> selection{foreign, lib[0].id};
    selectChoices(selection, app);
    EXPECT_EQ(selection, (std::set<std::string>{foreign, app[0].id, app[1].id, lib[0].id}));
    // Only ids among the given choices are counted: 3 of all and 2 of app. The foreign id is never
    // counted.
    EXPECT_EQ(selectedCount(all, selection), 3u);
    EXPECT_EQ(selectedCount(app, selection), 2u);

    // Clearing app removes only app's ids; the foreign id and lib's id stay.
    clearChoices(selection, app);
    EXPECT_EQ(selection, (std::set<std::string>{foreign, lib[0].id}));
    EXPECT_EQ(selectedCount(all, selection), 1u);

    // Select all builds a fresh set of exactly the given ids, so the foreign id is dropped.
    EXPECT_EQ(selectAll(all), (std::set<std::string>{app[0].id, app[1].id, lib[0].id}));
    EXPECT_EQ(selectedCount(all, {foreign}), 0u);
}

} // namespace
} // namespace quorvel
