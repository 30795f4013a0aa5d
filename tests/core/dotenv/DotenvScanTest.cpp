/*
 * Tests the folder scan for dotenv files. DotenvScanPolicy decides which folders may be scanned.
 * The recursive scan walks a folder and reports progress. scanFiles reads a single folder.
 * Fixtures are built in temporary directories with makeTree. scan() keeps every progress report,
 * and relative() turns results into Found records relative to the scan folder, so whole vectors
 * can be compared. errorOf turns a thrown exception into its message, with "" meaning no error.
 * runWithoutPrivileges forks, so that permission bits are enforced even when the tests run as
 * root.
 */
#include "core/dotenv/DotenvScan.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Text.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::testing::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// Shared options for most scans: a user-approved folder, a depth of 8 and a limit of 250000 items.
// The Limits test shows what the second and third fields do.
const DotenvScanOptions approved{DotenvScanApproval::userApprovedDirectory, 8, 250000};

// Creates the items below `root`: a name ending in "/" is a folder, anything else a file holding `contents`.
void makeTree(const TemporaryDirectory& root, const std::vector<std::string>& items,
              std::string_view contents = "A=1\n") {
    for (const auto& item : items) {
        // A trailing "/" selects create_directories, which also makes any missing parent folders;
        // every other item is written as a file.
        if (item.ends_with('/'))
            fs::create_directories(root / item);
        else
            root.write(item, contents);
    }
}

// Defaulted equality lets EXPECT_EQ compare whole vectors of results, and operator<< makes gtest
// print each mismatch as path, name, project and scope.
struct Found {
    std::string fileName;
    std::string path;        // relative to the scan folder
    std::string projectPath; // relative to the scan folder, "." for the folder itself
    std::string scope;
    friend bool operator==(const Found&, const Found&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Found& f) {
        return out << f.path << " (" << f.fileName << ", project " << f.projectPath << ", " << f.scope << ")";
    }
};

std::vector<Found> relative(const std::vector<DetectedDotenvFile>& files, const fs::path& root) {
    std::vector<Found> out;
    for (const auto& file : files) {
        // The scope comes from the file's first variable, so a file with no variables gets an
        // empty scope.
        std::string scope = file.variables.empty() ? "" : file.variables.front().scope;
        // lexically_relative works only on the text of the paths. A projectPath equal to the root
        // becomes ".", which is why tests expect "." for the scan folder itself.
        out.push_back({file.fileName, fs::path(file.path).lexically_relative(root).string(),
                       fs::path(file.projectPath).lexically_relative(root).string(), scope});
    }
    return out;
}

// Reports are kept in the order the callback received them, so reports.back() is the last report
// sent.
struct Scan {
    std::vector<DetectedDotenvFile> files;
    std::vector<DotenvScanProgress> reports;
};

Scan scan(const fs::path& folder, const DotenvScanOptions& options = approved) {
    Scan result;
    result.files = DotenvScan::scanFilesRecursively(
        folder.string(), options, [&](const DotenvScanProgress& p) { result.reports.push_back(p); });
    return result;
}

// The call is wrapped in a lambda so any std::exception, including QuorvelError and FileError, is
// compared by its message text.
template <typename Call> std::string errorOf(Call&& call) {
    try {
        call();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Runs `body` in a child process that cannot override permission bits: as root it first becomes "nobody".
// Returns what the body returned, or a description of how the child failed.
std::string runWithoutPrivileges(const std::function<std::string()>& body) {
    // The pipe carries the child's result string back to the parent, because the child's memory is
    // separate after fork.
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        // Groups and gid are dropped before uid, because once the uid is no longer root the
        // process may no longer change its groups.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            result = "could not drop root";
        else
            try {
                // Exceptions become "threw: ..." text, so the parent reports the message instead
                // of a bare "child failed".
                result = body();
            } catch (const std::exception& error) {
                result = std::string("threw: ") + error.what();
            }
        // The child ends with _exit right after writing. It never returns into the test body,
        // where it would go on running the test and destroy its copies of the temporary
        // directories.
        [[maybe_unused]] const auto written = ::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    // read returns 0 only after every write end is closed. The parent closes its own copy first,
    // so the loop ends when the child exits.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash, a signal or a nonzero exit status is reported as "child failed" rather than as a
    // partial result.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return result;
}

} // namespace

TEST(DotenvScanPolicy, Tables) {
    // The home is given with "./", "work/.." and a trailing slash. The broad paths all appear
    // under a plain /home/ada, so the policy normalizes the home text before deriving them.
    const DotenvScanPolicy policy("/home/ada/./work/../");
    EXPECT_EQ(policy.blockedSystemPaths(),
              (std::set<std::string>{"/",      "/Applications", "/Library", "/Network", "/System",
                                     "/Users", "/Volumes",      "/bin",     "/boot",    "/dev",
                                     "/etc",   "/home",         "/lib",     "/lib64",   "/media",
                                     "/mnt",   "/opt",          "/proc",    "/run",     "/sbin",
                                     "/srv",   "/sys",          "/tmp",     "/usr",     "/var"}));
    EXPECT_EQ(policy.broadUserPathsRequiringApproval(),
              (std::set<std::string>{"/home/ada", "/home/ada/Desktop", "/home/ada/Documents",
                                     "/home/ada/Downloads", "/home/ada/Applications", "/home/ada/Movies",
                                     "/home/ada/Music", "/home/ada/Pictures", "/home/ada/Public",
                                     "/home/ada/Videos", "/home/ada/Templates"}));
}

TEST(DotenvScanPolicy, Validate) {
    TemporaryDirectory root;
    makeTree(root, {"home/Documents/project/", "home/Videos/", "file"});
    // A link to "/" is refused as a system root, so links are resolved before the blocked-path
    // check.
    fs::create_directory_symlink("/", root / "to-root");
    fs::create_directory_symlink(root / "home/Documents/project", root / "to-project");
    const fs::path home = root / "home";
    // The policy's home is a fake home inside the temporary directory, so its broad folders can be
    // created and tested.
    const DotenvScanPolicy policy(home);

    const std::string missing(DotenvScanPolicy::missingFolderMessage);
    const std::string system(DotenvScanPolicy::systemRootMessage);
    const std::string broad(DotenvScanPolicy::broadFolderMessage);
    struct Case {
        fs::path folder;
        std::string asProjectFolder;
        std::string asApproved;
    };
    // Each case gives the expected error for a project folder and for a user-approved folder.
    // Blocked system paths are refused in both cases, and "/etc/../usr" counts as /usr. Broad home
    // folders are refused only as project folders. Folders below a blocked path are accepted. A
    // regular file gets the same message as a missing path.
    const std::vector<Case> cases = {
        {"/", system, system},
        {"/usr", system, system},
        {"/tmp/", system, system},
        {"/etc/../usr", system, system},
        {"/usr/share", "", ""}, // below a blocked path
        {root / "to-root", system, system},
        {home, broad, ""},
        {home / "Documents", broad, ""},
        {home / "Videos", broad, ""},
        {home / "Documents/./project/..", broad, ""},
        {home / "Documents/project", "", ""},
        {root / "to-project", "", ""}, // a link to a folder is a folder
        {root / "file", missing, missing},
        {root / "nothing", missing, missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { policy.validate(c.folder, DotenvScanApproval::projectFolder); }),
                  c.asProjectFolder)
            << c.folder;
        EXPECT_EQ(errorOf([&] { policy.validate(c.folder, DotenvScanApproval::userApprovedDirectory); }),
                  c.asApproved)
            << c.folder;
    }
}

// The entry points expand "~" from HOME. An overload taking only a depth treats the folder as a
// project folder, so "~" and "~/Documents" are refused as broad. scanApprovedDirectory accepts
// "~", but "/" is refused even with approved options.
TEST(DotenvScanPolicy, EntryPointsCheckTheCurrentUsersHome) {
    TemporaryDirectory root;
    makeTree(root, {"Documents/app/.env"});
    const quorvel::testing::ScopedEnvironment home("HOME", root.path().string());
    const std::string broad(DotenvScanPolicy::broadFolderMessage);
    EXPECT_EQ(errorOf([] { DotenvScan::scanFilesRecursively("~", 6); }), broad);
    EXPECT_EQ(errorOf([] { DotenvScan::scanFilesRecursively("~/Documents/", 6); }), broad);
    EXPECT_EQ(DotenvScan::scanApprovedDirectory("~", 8, 100).size(), 1u);
    const auto files = DotenvScan::scanFilesRecursively("~/Documents/app", 6);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, (root / "Documents/app/.env").string());
    EXPECT_EQ(errorOf([] { DotenvScan::scanFilesRecursively("/", approved); }),
              std::string(DotenvScanPolicy::systemRootMessage));
}

// package.json marks app as a project. The .env.local in its config folder belongs to app and has
// scope "local". The final report holds, in order, the items visited, skipped and detected, then
// the scan folder.
TEST(DotenvScan, SkipsDependencyAndVersionControlFolders) {
    TemporaryDirectory root;
    makeTree(root, {"app/.env", "app/package.json", "app/node_modules/x/.env", "app/.git/.env",
                    "app/config/.env.local"});
    const auto result = scan(root.path());
    EXPECT_EQ(relative(result.files, root.path()),
              (std::vector<Found>{{".env", "app/.env", "app", "project"},
                                  {".env.local", "app/config/.env.local", "app", "local"}}));
    // app, its five entries and config/.env.local; node_modules and .git are counted, not entered.
    EXPECT_EQ(result.reports.back(), (DotenvScanProgress{7, 2, 2, root.path().string()}));
}

// A file belongs to the nearest folder at or above it that holds a marker, which may be a file or
// a folder. With no marker on the way up to the scan folder, the file's own folder is used.
// Results come sorted by path.
TEST(DotenvScan, ProjectPaths) {
    TemporaryDirectory root;
    makeTree(root, {
                       ".env",                      // the scan folder, without a marker
                       "loose/a/b/.env",            // no marker on the way: its own folder
                       "outer/package.json",        //
                       "outer/lib/.env",            // the outer project
                       "outer/inner/go.mod",        //
                       "outer/inner/src/deep/.env", // the nested project wins
                       "crate/Cargo.toml/",         // a marker may be a folder
                       "crate/src/.env.local",      //
                   });
    EXPECT_EQ(relative(scan(root.path()).files, root.path()),
              (std::vector<Found>{{".env", ".env", ".", "project"},
                                  {".env.local", "crate/src/.env.local", "crate", "local"},
                                  {".env", "loose/a/b/.env", "loose/a/b", "project"},
                                  {".env", "outer/inner/src/deep/.env", "outer/inner", "project"},
                                  {".env", "outer/lib/.env", "outer", "project"}}));

    TemporaryDirectory marked;
    makeTree(marked, {"yarn.lock", "x/y/.env"});
    // A marker in the scan folder itself makes "." the project of a file two levels down.
    EXPECT_EQ(relative(scan(marked.path()).files, marked.path()),
              (std::vector<Found>{{".env", "x/y/.env", ".", "project"}}));
}

// File paths keep the given text "sub/../", with the trailing slash dropped. projectPath is
// normalized to root/app, and the final report's path is the given folder without its slash.
TEST(DotenvScan, PathsKeepTheGivenFolderAndProjectsAreStandardized) {
    TemporaryDirectory root;
    makeTree(root, {"sub/", "app/.env"});
    const std::string given = (root / "sub").string() + "/../";
    const auto result = scan(given);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].path, (root / "sub").string() + "/../app/.env");
    EXPECT_EQ(result.files[0].projectPath, (root / "app").string());
    EXPECT_EQ(result.reports.back().currentPath, (root / "sub").string() + "/..");
}

// The walk follows the lexical path, so "inner/out/.." means the folder inner. Its one entry, the
// link out, is counted and skipped, and the outside .env is never reached.
TEST(DotenvScan, TheWalkStaysInTheCheckedFolder) {
    TemporaryDirectory outside;
    makeTree(outside, {".env", "x/"});
    TemporaryDirectory root;
    makeTree(root, {"inner/"});
    fs::create_directory_symlink(outside / "x", root / "inner/out");
    // The system would take "out/.." to the outside folder; the policy checked the folder inner.
    const auto result = scan(root / "inner/out/..");
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(result.reports.back(), (DotenvScanProgress{1, 1, 0, (root / "inner/out/..").string()}));
}

// Only entries named exactly ".env" or ".env.local" are read, and case matters. A folder named
// .env is entered, and the file inside it is its own project. A folder named .env.local is not
// read as a file.
TEST(DotenvScan, OnlyTheTwoNamesAreRead) {
    TemporaryDirectory root;
    makeTree(root, {".env.production", ".ENV", "env", "x.env", ".env/.env", ".env.local/"});
    EXPECT_EQ(relative(scan(root.path()).files, root.path()),
              (std::vector<Found>{{".env", ".env/.env", ".env", "project"}}));
}

// The order sorts "a" before "B" regardless of case and compares digit runs by value, so app2
// comes before app10.
TEST(DotenvScan, SortsLikeTheFileManager) {
    TemporaryDirectory root;
    makeTree(root, {"app10/.env", "app2/.env", "B/.env", "a/.env", "a/.env.local"});
    std::vector<std::string> paths;
    for (const auto& found : relative(scan(root.path()).files, root.path()))
        paths.push_back(found.path);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"a/.env", "a/.env.local", "app2/.env", "app10/.env", "B/.env"}));
}

TEST(DotenvScan, Limits) {
    TemporaryDirectory three;
    makeTree(three, {"one", "two", ".env"});
    // Three items with a limit of 3 finish normally. In the next case a fourth item makes the same
    // limit fail.
    EXPECT_EQ(scan(three.path(), {DotenvScanApproval::userApprovedDirectory, 8, 3}).files.size(), 1u);

    TemporaryDirectory four;
    makeTree(four, {"one", "two", "three/", ".env"});
    Scan partial;
    const auto error = errorOf([&] {
        DotenvScan::scanFilesRecursively(four.path().string(), {DotenvScanApproval::projectFolder, 8, 3},
                                         [&](const DotenvScanProgress& p) { partial.reports.push_back(p); });
    });
    EXPECT_EQ(error,
              "The scan reached 3 files and folders before finishing. Choose a narrower folder or scan this "
              "location in smaller pieces.");
    // The final report would carry the scan folder's path, so its absence shows that the failure
    // ends the scan without one.
    for (const auto& report : partial.reports) // no final report after the failure
        EXPECT_NE(report.currentPath, four.path().string());

    TemporaryDirectory deep;
    makeTree(deep, {".env", "a/.env", "a/b/.env", "a/b/c/.env"});
    const auto depthOf = [&](int depth) {
        std::vector<std::string> paths;
        const auto result = scan(deep.path(), {DotenvScanApproval::userApprovedDirectory, depth, 100});
        for (const auto& found : relative(result.files, deep.path()))
            paths.push_back(found.path);
        return std::make_pair(paths, result.reports.back().skippedItemCount);
    };
    // Depth 1 lists only the scan folder. Folder a is counted as skipped, not entered, and each
    // added level admits one more .env.
    EXPECT_EQ(depthOf(1), (std::make_pair(std::vector<std::string>{".env"}, std::size_t{1})));
    EXPECT_EQ(depthOf(2), (std::make_pair(std::vector<std::string>{".env", "a/.env"}, std::size_t{1})));
    EXPECT_EQ(depthOf(8),
              (std::make_pair(std::vector<std::string>{".env", "a/.env", "a/b/.env", "a/b/c/.env"},
                              std::size_t{0})));
}

// None of these entries may be read: bad content, a FIFO, a link named .env, a link to a folder
// and a file one byte over files::maxTextFileSize. The good file alone is returned.
TEST(DotenvScan, UnreadableFilesAreSkipped) {
    TemporaryDirectory outside;
    makeTree(outside, {".env", "project/.env"}, "OUTSIDE=1\n");
    TemporaryDirectory root;
    makeTree(root, {"good/.env", "bad/.env.local", "fifo/", "link/", "folder-link/", "big/"});
    root.write("bad/.env.local", "A=\xFF\xFE\n");
    ASSERT_EQ(::mkfifo((root / "fifo/.env").c_str(), 0600), 0);
    fs::create_symlink(outside / ".env", root / "link/.env");
    fs::create_directory_symlink(outside / "project", root / "folder-link/project");
    root.write("big/.env", std::string(files::maxTextFileSize + 1, '#'));

    const auto result = scan(root.path());
    EXPECT_EQ(relative(result.files, root.path()),
              (std::vector<Found>{{".env", "good/.env", "good", "project"}}));
    // Invalid UTF-8, the FIFO, the link named .env, the link to a folder and the oversized file.
    EXPECT_EQ(result.reports.back().skippedItemCount, 5u);
    // Checks that no variable from the outside folder came in through either link.
    for (const auto& file : result.files)
        for (const auto& variable : file.variables)
            EXPECT_NE(variable.key, "OUTSIDE");
}

TEST(DotenvScan, NamesThatAreNotUtf8AreSkipped) {
    // A Latin-1 folder name, a file name with a stray byte, and a well-formed name beside them.
    const std::string latin1Folder = "caf\xE9";
    TemporaryDirectory root;
    makeTree(root,
             {latin1Folder + "/.env", latin1Folder + "/deep/.env.local", "x\xFF.txt", "caf\xC3\xA9/.env"});
    const auto result = scan(root.path());
    EXPECT_EQ(relative(result.files, root.path()),
              (std::vector<Found>{{".env", "caf\xC3\xA9/.env", "caf\xC3\xA9", "project"}}));
    // The two names are counted and skipped; nothing below the folder is visited.
    EXPECT_EQ(result.reports.back(), (DotenvScanProgress{4, 2, 1, root.path().string()}));
    // Skipped names never appear in progress text, because each report's currentPath stays valid
    // UTF-8.
    for (const auto& report : result.reports)
        EXPECT_TRUE(text::isValidUtf8(report.currentPath)) << report.currentPath;

    // A scan folder whose own path is not UTF-8 is refused without quoting it.
    const std::string message = "The path of the folder to scan is not valid UTF-8 text.";
    // Both entry points reject a scan folder whose own path is not UTF-8, with a fixed sentence.
    EXPECT_EQ(errorOf([&] { scan(root / latin1Folder); }), message);
    EXPECT_EQ(errorOf([&] { DotenvScan::scanFiles((root / latin1Folder).string()); }), message);
}

// With 250 empty folders, reports come at the first item, at each 100th and at the end, four in
// all. The root folder is not counted among the visited items.
TEST(DotenvScan, ProgressIsThrottled) {
    TemporaryDirectory root;
    for (int i = 0; i < 250; ++i)
        fs::create_directory(root / ("d" + std::to_string(i)));
    const auto reports = scan(root.path()).reports;
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].visitedItemCount, 1u);
    EXPECT_EQ(reports[1].visitedItemCount, 100u);
    EXPECT_EQ(reports[2].visitedItemCount, 200u);
    EXPECT_EQ(reports[1].currentPath.rfind(root.path().string() + "/d", 0), 0u);
    EXPECT_EQ(reports[3], (DotenvScanProgress{250, 0, 0, root.path().string()}));

    // One report after each found file, whatever the order of the listing.
    TemporaryDirectory withFiles;
    makeTree(withFiles, {"x/.env", "y/.env.local", "z/readme"});
    std::vector<std::string> filesReported;
    std::vector<std::size_t> counts;
    // Reports naming a found file carry a running detectedFileCount of 1, then 2. Paths are sorted
    // because the listing order is not fixed.
    for (const auto& report : scan(withFiles.path()).reports)
        if (report.currentPath.ends_with(".env") || report.currentPath.ends_with(".env.local")) {
            filesReported.push_back(report.currentPath);
            counts.push_back(report.detectedFileCount);
        }
    std::sort(filesReported.begin(), filesReported.end());
    EXPECT_EQ(filesReported, (std::vector<std::string>{(withFiles / "x/.env").string(),
                                                       (withFiles / "y/.env.local").string()}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2}));
}

TEST(DotenvScan, CancellationStopsAtTheNextItem) {
    TemporaryDirectory root;
    for (int i = 0; i < 50; ++i)
        makeTree(root, {"d" + std::to_string(i) + "/.env"});
    std::stop_source stop;
    std::vector<DotenvScanProgress> reports;
    // The callback requests a stop at the first report, and the scan then throws
    // DotenvScanCancelled instead of returning.
    EXPECT_THROW(DotenvScan::scanFilesRecursively(
                     root.path().string(), approved,
                     [&](const DotenvScanProgress& p) {
                         reports.push_back(p);
                         stop.request_stop();
                     },
                     stop.get_token()),
                 DotenvScanCancelled);
    // The first report comes from the first folder or file; the walk ends before visiting another item.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LE(reports[0].visitedItemCount, 2u);

    std::stop_source stopped;
    stopped.request_stop();
    // A token that is already stopped also throws DotenvScanCancelled. The empty callback shows
    // that no progress callback is needed for this.
    EXPECT_THROW(DotenvScan::scanFilesRecursively(root.path().string(), approved, {}, stopped.get_token()),
                 DotenvScanCancelled);
}

TEST(DotenvScan, FoldersThatCannotBeOpened) {
    TemporaryDirectory root;
    makeTree(root, {"scan/open/.env", "scan/closed/.env", "closed/.env"});
    // Group and others get execute on the root, so the unprivileged child can reach scan and
    // closed by path without listing the root.
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(root / "scan/closed", fs::perms::none);
    fs::permissions(root / "closed", fs::perms::none);
    const std::string scanPath = (root / "scan").string();
    const std::string closedPath = (root / "closed").string();
    // When run as root, the child drops privileges so the folders with no permissions are really
    // denied; an owner without root is denied as well.
    const std::string outcome = runWithoutPrivileges([&] {
        std::string out;
        // A subfolder that cannot be listed is skipped; the rest is found.
        const auto result = DotenvScan::scanFilesRecursively(scanPath, approved);
        for (const auto& file : result)
            out += file.path.substr(scanPath.size()) + ";";
        // The scan folder itself is an error, not an empty result.
        try {
            DotenvScan::scanFilesRecursively(closedPath, approved);
            out += "no error";
        } catch (const FileError& error) {
            out += error.what();
        }
        return out;
    });
    // The closed subfolder is skipped without an error, but the closed scan folder throws a
    // FileError naming the path and the system's reason.
    EXPECT_EQ(outcome, "/open/.env;Could not open the folder " + closedPath + " (Permission denied).");
}

// scanFiles reads only the given folder's .env and .env.local, in that order, and ignores
// subfolders and other names. A trailing slash is accepted. projectPath is the folder without its
// slash.
TEST(DotenvScanFiles, OneFolder) {
    TemporaryDirectory root;
    makeTree(root, {".env.local", ".env", "sub/.env", ".env.production"});
    root.write(".env", "A=1\nB=2\n");
    const auto files = DotenvScan::scanFiles(root.path().string() + "/");
    EXPECT_EQ(relative(files, root.path()), (std::vector<Found>{{".env", ".env", ".", "project"},
                                                                {".env.local", ".env.local", ".", "local"}}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].variables.size(), 2u);
    EXPECT_EQ(files[0].projectPath, root.path().string());

    TemporaryDirectory onlyLocal;
    makeTree(onlyLocal, {".env.local"});
    EXPECT_EQ(relative(DotenvScan::scanFiles(onlyLocal.path().string()), onlyLocal.path()),
              (std::vector<Found>{{".env.local", ".env.local", ".", "local"}}));
    // A missing folder gives an empty result here, unlike the recursive scan.
    EXPECT_TRUE(DotenvScan::scanFiles((root / "missing").string()).empty());
}

// Both walks leave a multi-line value out of a file's variables and name it with its lines.
TEST(DotenvScanFiles, MultiLineValuesAreLeftOutAndNamed) {
    TemporaryDirectory root;
    root.write(".env", "A=1\nCERT='-----BEGIN\nB=inside\n-----END'\nC=3\n");
    root.write(".env.local", "OPEN=\"never closed\nD=4\n");
    for (const auto& files : {DotenvScan::scanFiles(root.path().string()),
                              DotenvScan::scanApprovedDirectory(root.path().string(), 2, 100)}) {
        ASSERT_EQ(files.size(), 2u);
        std::vector<std::string> keys;
        for (const auto& v : files[0].variables)
            keys.push_back(v.key);
        EXPECT_EQ(keys, (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(files[0].multiLineValues, (std::vector<MultiLineValue>{{"CERT", 2, 4}}));
        EXPECT_TRUE(files[1].variables.empty());
        EXPECT_EQ(files[1].multiLineValues, (std::vector<MultiLineValue>{{"OPEN", 1, 3}}));
    }
}

// scanFiles throws for a file the recursive scan would skip: invalid UTF-8, with the file's path
// in the message, a link named .env, and a FIFO.
TEST(DotenvScanFiles, AFileThatCannotBeReadFailsTheLookup) {
    TemporaryDirectory invalid;
    invalid.write(".env", "A=\xC3\n");
    EXPECT_EQ(errorOf([&] { DotenvScan::scanFiles(invalid.path().string()); }),
              (invalid / ".env").string() + " is not valid UTF-8 text.");

    TemporaryDirectory outside;
    makeTree(outside, {".env"});
    TemporaryDirectory linked;
    fs::create_symlink(outside / ".env", linked / ".env");
    EXPECT_THROW(DotenvScan::scanFiles(linked.path().string()), FileError);

    TemporaryDirectory fifo;
    ASSERT_EQ(::mkfifo((fifo / ".env.local").c_str(), 0600), 0);
    EXPECT_THROW(DotenvScan::scanFiles(fifo.path().string()), FileError);
}
