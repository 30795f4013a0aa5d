// Uploading what a folder scan found, through the real scan and the real file system: no file is written
// or made, and every value lands in the vault of the folder its file lies in, which tracks that file.
#include "ServiceFixture.hpp"
#include "core/dotenv/DotenvScan.hpp"

#include <map>
#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

namespace fs = std::filesystem;

// Every entry under a folder with what it holds and its inode: a file rewritten in place or replaced shows.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lstat describes the entry itself, so a symbolic link is recorded by its own inode and
        // not by the inode of its target.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        const std::string where = entry.path().lexically_relative(root).string();
        // Each value is the inode followed by the text. A file replaced by a rename gets a new
        // inode even when its text is the same, so an atomic rewrite still shows as a change.
        tree[where] = std::to_string(info.st_ino) +
                      (entry.is_regular_file() ? " " + readFile(entry.path()) : std::string(" (folder)"));
    }
    return tree;
}

// The defaulted equality compares the name, the tracked file and every key and value. Comparing
// two maps of these therefore checks all three fields of each vault.
struct ExpectedVault {
    std::string name;
    std::string trackedFile;
    std::map<std::string, std::string> values;

    bool operator==(const ExpectedVault&) const = default;
};

// This lets gtest print a vault that does not match the expectation as one readable line.
std::ostream& operator<<(std::ostream& out, const ExpectedVault& vault) {
    out << vault.name << " tracking " << vault.trackedFile << ":";
    for (const auto& [key, value] : vault.values)
        out << " " << key << "=" << value;
    return out;
}

class ScanImport : public ServiceFixture {
public:
    // The vaults by their folder inside the temporary folder.
    std::map<std::string, ExpectedVault> vaults(const fs::path& root) const {
        std::map<std::string, ExpectedVault> out;
        for (const auto& vault : store->item->vaults) {
            // An untracked vault is shown as "(none)" so it can still be compared and printed. A
            // key that appears twice keeps its last value.
            ExpectedVault seen{vault.name, vault.dotenvFileName.value_or("(none)"), {}};
            for (const auto& variable : vault.variables)
                seen.values[variable.key] = variable.value;
            // Vaults are keyed by folder relative to the temporary root, so root/mono/api becomes
            // "mono/api". Two vaults with the same folder would collapse into one entry.
            out[fs::path(vault.projectPath).lexically_relative(root).string()] = seen;
        }
        return out;
    }

    static std::vector<DetectedDotenvFile> scan(const fs::path& folder) {
        // Every test scans with the same two limits, so the cases differ only in their files.
        return DotenvScan::scanApprovedDirectory(folder.string(), 8, 250000);
    }
};

} // namespace

TEST_F(ScanImport, EveryValueGoesIntoTheVaultOfItsOwnFolderAndNoFileIsWritten) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> files;
        std::map<std::string, ExpectedVault> vaults;
    };
    // In the web case, .env and .env.local share one folder and one vault. That vault tracks
    // .env.local, WEB takes the .env.local value "local", and W_ENV=1 comes from .env. The CRLF
    // line endings are expected to parse without a trailing carriage return.
    const std::vector<Case> cases = {
        {"a root .git over the root's .env and api/.env",
         {{"mono/.git/HEAD", "ref: main\n"},
          {"mono/.env", "DATABASE_URL=postgres://root-db\n"},
          {"mono/api/.env", "DATABASE_URL=postgres://api-db\nAPI_ONLY=a1\n"}},
         {{"mono", {"mono", ".env", {{"DATABASE_URL", "postgres://root-db"}}}},
          {"mono/api", {"mono/api", ".env", {{"DATABASE_URL", "postgres://api-db"}, {"API_ONLY", "a1"}}}}}},
        {"package.json at the root and config/.env.local",
         {{"mono/package.json", "{}\n"}, {"mono/config/.env.local", "LOCAL_ONLY=l1\n"}},
         {{"mono/config", {"mono/config", ".env.local", {{"LOCAL_ONLY", "l1"}}}}}},
        {"two nested .env of one name",
         {{"mono/.git/HEAD", "ref: main\n"},
          {"mono/services/a/.env", "SHARED=from-a\nA_ONLY=1\n"},
          {"mono/services/b/.env", "SHARED=from-b\n"}},
         {{"mono/services/a", {"mono/services/a", ".env", {{"SHARED", "from-a"}, {"A_ONLY", "1"}}}},
          {"mono/services/b", {"mono/services/b", ".env", {{"SHARED", "from-b"}}}}}},
        {"a Go module whose only dotenv file is nested",
         {{"mono/go.mod", "module example.com/mono\n"}, {"mono/cmd/server/.env.local", "PORT=8080\n"}},
         {{"mono/cmd/server", {"mono/cmd/server", ".env.local", {{"PORT", "8080"}}}}}},
        {"markers at the root and in a package, files of one folder sharing its vault",
         {{"mono/.git/HEAD", "ref: main\n"},
          {"mono/.env", "ROOT=r\n"},
          {"mono/packages/web/package.json", "{}\n"},
          {"mono/packages/web/.env", "WEB=project\nW_ENV=1\n"},
          {"mono/packages/web/.env.local", "# local\r\nWEB=local\r\n"},
          {"mono/packages/web/src/.env", "SRC=s\n"}},
         {{"mono", {"mono", ".env", {{"ROOT", "r"}}}},
          {"mono/packages/web", {"web", ".env.local", {{"WEB", "local"}, {"W_ENV", "1"}}}},
          {"mono/packages/web/src", {"web/src", ".env", {{"SRC", "s"}}}}}},
        {"a root without dotenv files and no marker",
         {{"mono/README.md", "# mono\n"}, {"mono/tools/.env", "TOOL=t\n"}},
         {{"mono/tools", {"tools", ".env", {{"TOOL", "t"}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and store, so no vault or event carries over from an
        // earlier case. unlocked() must run after the store is replaced, because start() builds
        // the service over the store held at that moment.
        const TemporaryDirectory root;
        store = std::make_shared<MemoryStateStore>();
        unlocked();
        for (const auto& [path, text] : c.files)
            root.write(path, text);
        // The snapshot is taken after the files are written but before the scan, so any write made
        // by the scan or the import shows up.
        const auto before = treeOf(root.path());
        const auto found = scan(root / "mono");
        service->importDetectedDotenvFiles(found, std::string("Typed name"));
        EXPECT_EQ(treeOf(root.path()), before) << "a file was written, made or removed";
        EXPECT_EQ(vaults(root.path()), c.vaults);
        // Every vault tracks a file the scan found, in its own folder.
        for (const auto& vault : store->item->vaults) {
            // The tracked path is the vault's folder joined with its file name. It must equal a
            // scanned path exactly, as a string.
            const fs::path tracked = fs::path(vault.projectPath) / *vault.dotenvFileName;
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const DetectedDotenvFile& f) {
                return f.path == tracked.string();
            })) << tracked;
        }
        const auto& events = store->item->auditEvents;
        // There is one audit event for each found file, plus a final scan event. The first case
        // finds two files and so expects three events.
        ASSERT_EQ(events.size(), found.size() + 1);
        EXPECT_EQ(events.back().type, AuditEvent::EventType::scan);
        // The next change of a nested vault patches its own file, and no other.
        const EnvVault nested = store->item->vaults.back();
        service->setVariable(nested.id, "ADDED", "x", "project");
        const fs::path own = fs::path(nested.projectPath) / *nested.dotenvFileName;
        // The expected tree is the earlier tree with only the tracked file's entry replaced by its
        // current state. Any other entry that changed fails the comparison.
        auto after = before;
        const std::string where = own.lexically_relative(root.path()).string();
        const auto changed = treeOf(root.path());
        after[where] = changed.at(where);
        EXPECT_EQ(changed, after);
        EXPECT_NE(readFile(own).find("ADDED=x"), std::string::npos);
    }
}

// A folder that has a vault already keeps it: its id and its other variables stay, and it tracks the file.
TEST_F(ScanImport, AnExistingVaultOfTheFolderTakesItsFile) {
    unlocked();
    dir.write("mono/.git/HEAD", "ref: main\n");
    dir.write("mono/api/.env.local", "API=new\n");
    // The existing vault is made for mono/api with no tracked file, and it already holds KEPT.
    const EnvVault existing = service->upsertVault("API", (dir / "mono" / "api").string(), std::nullopt);
    service->setVariable(existing.id, "KEPT", "k", "project");
    const auto before = treeOf(dir.path());
    service->importDetectedDotenvFiles(scan(dir / "mono"), std::nullopt);
    EXPECT_EQ(treeOf(dir.path()), before);
    // There is still a single vault, so the import reused the existing one instead of adding
    // another.
    ASSERT_EQ(store->item->vaults.size(), 1u);
    const EnvVault& vault = store->item->vaults[0];
    EXPECT_EQ(vault.id, existing.id);
    // The expected name is "mono/api" rather than "API". KEPT stays, and API=new is added from the
    // file.
    EXPECT_EQ(vaults(dir.path()).at("mono/api"),
              (ExpectedVault{"mono/api", ".env.local", {{"KEPT", "k"}, {"API", "new"}}}));
}
