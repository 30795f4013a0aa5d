/*
 * Finds dotenv files either directly in one folder or by walking a folder tree. The recursive
 * entry points expand and absolutize the path, have DotenvScanPolicy validate it, then hand it to
 * Walk. Walk keeps an explicit stack of Frames instead of recursing: each Frame owns an open
 * directory stream and its whole listing, and the loop visits the top frame's next entry until the
 * listing is used up, then pops the frame. Children are examined and opened relative to the
 * parent's descriptor with fstatat and openat, and links below the scan folder are not entered.
 * Found files are parsed by DotenvCodec, tagged with the nearest project root on the stack and
 * sorted at the end, while Walk's members hold the visit and skip counts that progress reports
 * carry.
 */
#include "core/dotenv/DotenvScan.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/model/TextRequirement.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Paths.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Lets unique_ptr close a DIR stream with closedir; closing a stream made by fdopendir also closes
// the descriptor it was given.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// unknown means the listing gave DT_UNKNOWN, or fstatat failed afterwards; a dotenv file whose
// kind is still unknown is read like a regular file.
enum class Kind { directory, regularFile, link, other, unknown };

// A copy of one readdir result, taken because readdir may reuse its buffer on the next call.
struct Entry {
    std::string name;
    Kind kind;
};

// One folder of the walk, open while anything below it is being visited.
struct Frame {
    Directory directory;
    std::vector<Entry> entries;
    // Index of the next entry to visit; run pops the frame once this equals entries.size().
    std::size_t next = 0;
    int depth = 0; // the scan folder is 0, its children 1
    std::string path;
    // The path joined onto the policy's standardized scan folder rather than the given one; it
    // becomes the project path of files found below.
    std::string standardizedPath;
    // Set in push when any listed name is a project marker, whatever kind of item carries that
    // name.
    bool holdsProjectMarker = false;
};

// A linear search; the name arrays hold at most a dozen items.
template <std::size_t N> bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Adds a slash only when the folder lacks one, so "/" and "a" give "/a", not "//a"; an empty
// folder gives "/a".
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

// The folder as given, "~" expanded and made absolute, without trailing slashes; items are named below it.
std::string scanFolderPath(std::string_view directory) {
    std::string path = paths::expandTilde(directory);
    // A relative or empty path is joined to the working directory; if that cannot be read,
    // current_path gives an empty path and the result starts with "/".
    if (path.empty() || path.front() != '/') {
        std::error_code ignored;
        path = joinPath(std::filesystem::current_path(ignored).string(), path);
    }
    // Keeps a lone "/" intact; "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

constexpr std::string_view folderPathDescription = "The path of the folder to scan";

// Any name but ".env.local", ".env" included, gets the "project" scope.
std::string_view scopeFor(std::string_view fileName) {
    return fileName == ".env.local" ? "local" : "project";
}

Kind kindOfMode(mode_t mode) {
    if (S_ISDIR(mode))
        return Kind::directory;
    if (S_ISREG(mode))
        return Kind::regularFile;
    if (S_ISLNK(mode))
        return Kind::link;
    return Kind::other;
}

// Maps the type the listing reports; filesystems that do not fill it in give DT_UNKNOWN, which
// visit resolves with lookUpKind.
Kind kindOfEntry(const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return Kind::directory;
    case DT_REG:
        return Kind::regularFile;
    case DT_LNK:
        return Kind::link;
    case DT_UNKNOWN:
        return Kind::unknown;
    default:
        return Kind::other;
    }
}

// The kind of what stands at `name`, not following a link; unknown when it cannot be read.
Kind lookUpKind(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::unknown;
    return kindOfMode(info.st_mode);
}

// Whether a link points at a folder; only its target's type is looked at, nothing is opened.
bool linkLeadsToDirectory(int folder, const std::string& name) {
    struct stat info {};
    // Flags 0 follow the link, so a dangling link, or one whose target cannot be examined, reads
    // as no folder.
    return ::fstatat(folder, name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

class Walk {
public:
    Walk(const DotenvScanOptions& options, const DotenvScanProgressHandler& progress, std::stop_token stop)
        : options_(options), progress_(progress), stop_(std::move(stop)) {}

    // Opens the standardized scan folder as frame 0 and loops: an exhausted top frame is popped,
    // otherwise its next entry is visited, which may push a child frame. After a final report
    // naming the scan folder, results are stably sorted, so that paths the order ranks as equal
    // keep the order they were found in.
    std::vector<DetectedDotenvFile> run(const std::string& scanPath) {
        // The folder the policy checked: a ".." after a link in the given path must not lead elsewhere.
        // That folder may itself be a link; nothing below it is followed.
        std::string standardized = DotenvScanPolicy::standardizedPath(scanPath);
        // O_DIRECTORY makes the open fail when the path is no folder; this failure is thrown,
        // while every failure below the scan folder only counts as a skip.
        const int fd = ::open(standardized.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            files::throwErrno(errno, "Could not open the folder", scanPath);
        // Results show paths built from the folder as the caller gave it; the standardized path
        // only feeds project paths.
        push(fd, 0, scanPath, std::move(standardized));
        while (!stack_.empty()) {
            if (stack_.back().next == stack_.back().entries.size()) {
                stack_.pop_back();
                continue;
            }
            visit();
        }
        report(scanPath);
        std::stable_sort(results_.begin(), results_.end(), [](const auto& a, const auto& b) {
            return text::compareInFileManagerOrder(a.path, b.path) < 0;
        });
        return std::move(results_);
    }

private:
    // Lists a folder that is open as `fd` and makes it the current one.
    void push(int fd, int depth, std::string path, std::string standardizedPath) {
        // fdopendir owns fd only when it succeeds, so the failure branch closes it; no frame is
        // pushed, and a failure on the scan folder itself leaves run with no results.
        Directory directory(::fdopendir(fd));
        if (!directory) {
            ::close(fd);
            ++skipped_;
            return;
        }
        Frame frame{std::move(directory), {}, 0, depth, std::move(path), std::move(standardizedPath), false};
        // A listing longer than the items left is cut: the walk fails on the limit before it matters.
        const std::size_t left = options_.maximumVisitedItems - visited_;
        // One entry more than the items left lets visit reach the limit check and throw; a
        // SIZE_MAX limit is kept as it is so that the addition cannot wrap. Example: limit 10 with
        // 7 visited leaves 3, so at most 4 entries are listed.
        const std::size_t budget = left == SIZE_MAX ? left : left + 1;
        while (frame.entries.size() < budget) {
            // readdir returns null both at the end and on an error; clearing errno first tells the
            // two apart, and an error costs one skip and keeps what was already listed.
            errno = 0;
            const dirent* entry = ::readdir(frame.directory.get());
            if (entry == nullptr) {
                if (errno != 0)
                    ++skipped_;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // A marker matches by name alone, so a folder named "go.mod" also marks the frame.
            frame.holdsProjectMarker =
                frame.holdsProjectMarker || isOneOf(name, DotenvScan::projectRootMarkerNames);
            frame.entries.push_back({std::string(name), kindOfEntry(*entry)});
        }
        stack_.push_back(std::move(frame));
    }

    void visit() {
        Frame& frame = stack_.back();
        // next advances before any check, so an entry that throws or is skipped is never visited
        // again.
        const Entry& entry = frame.entries[frame.next++];
        // Checked once per item, before the limit, so a stop requested at the same item wins over
        // the limit.
        if (stop_.stop_requested())
            throw DotenvScanCancelled();
        // The scan fails rather than returning partial results: with a limit of 10, the eleventh
        // item throws.
        if (visited_ + 1 > options_.maximumVisitedItems)
            throw QuorvelError::invalidRequest("The scan reached " +
                                               std::to_string(options_.maximumVisitedItems) +
                                               " files and folders before finishing. Choose a narrower "
                                               "folder or scan this location in smaller "
                                               "pieces.");
        // Every entry counts as visited, including ones then skipped or passed over as other
        // files.
        ++visited_;
        // Every path a scan returns must be text that can be shown and saved; Linux names are bytes.
        if (!text::isValidUtf8(entry.name)) {
            // Still counted as visited; a folder with such a name is neither entered nor reported.
            ++skipped_;
            return;
        }

        // Every lookup and open below goes through the parent's descriptor, relative to it rather
        // than by a full path.
        const int folder = ::dirfd(frame.directory.get());
        const int depth = frame.depth + 1;
        std::string path = joinPath(frame.path, entry.name);
        // Only an entry the listing left untyped costs an extra fstatat.
        const Kind kind = entry.kind == Kind::unknown ? lookUpKind(folder, entry.name) : entry.kind;

        // A link to a folder takes the folder branch, so it is never read as a file, but it is
        // never entered either.
        if (kind == Kind::directory || (kind == Kind::link && linkLeadsToDirectory(folder, entry.name))) {
            // Depth is checked before entering: with maximumDepth 6 the deepest folder entered
            // sits at depth 5, so files are found down to depth 6.
            const bool enter = kind == Kind::directory && depth < options_.maximumDepth &&
                               !isOneOf(entry.name, DotenvScan::skippedRecursiveDirectoryNames);
            // Links to folders, folders at the depth limit and folders skipped by name all count
            // as skipped.
            if (!enter)
                ++skipped_;
            // Folders are reported only for the first visited item and every hundredth one, which
            // keeps calls to the handler few.
            if (visited_ == 1 || visited_ % 100 == 0)
                report(path);
            if (enter)
                descend(folder, entry.name, depth, std::move(path));
            return;
        }
        // Any other file counts as visited but is neither skipped nor reported.
        if (!isOneOf(entry.name, DotenvScan::supportedFileNames))
            return;
        // Only regular files are read: never a link, a FIFO or a device.
        if (kind != Kind::regularFile && kind != Kind::unknown) {
            ++skipped_;
            return;
        }
        std::string contents;
        try {
            // Read through the parent's descriptor; a FileError costs a skip, while any other
            // exception ends the scan.
            contents = files::readRegularFileAt(folder, entry.name.c_str(), path);
        } catch (const FileError&) {
            ++skipped_;
            return;
        }
        // Unlike scanFiles, a file that is not UTF-8 is skipped instead of failing the scan.
        if (!text::isValidUtf8(contents)) {
            ++skipped_;
            return;
        }
        auto read = DotenvCodec::parseSingleLineValues(contents, scopeFor(entry.name));
        // projectPath is taken while this file's folder is still the top frame.
        results_.emplace_back(entry.name, path, projectPath(), std::move(read.variables),
                              std::move(read.multiLineValues));
        // Every found file is reported, unlike folders.
        report(path);
    }

    void descend(int folder, const std::string& name, int depth, std::string path) {
        // If the entry was replaced by a link after it was examined, O_NOFOLLOW makes the open
        // fail, and it counts as a skip instead of being followed.
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ++skipped_;
            return;
        }
        // Built from the names actually opened, below the policy's standardized folder.
        std::string standardized = joinPath(stack_.back().standardizedPath, name);
        push(fd, depth, std::move(path), std::move(standardized));
    }

    // The nearest folder from the current one up to the scan folder that holds a project marker, else the
    // current folder.
    std::string projectPath() const {
        // Searches from the top of the stack down: with markers in the scan folder and in a/b, a
        // file in a/b/c belongs to a/b.
        for (auto frame = stack_.rbegin(); frame != stack_.rend(); ++frame)
            if (frame->holdsProjectMarker)
                return frame->standardizedPath;
        // With no marker on the stack, the file's own folder, which is the top frame; visit only
        // calls this while a frame is on the stack.
        return stack_.back().standardizedPath;
    }

    void report(const std::string& path) const {
        // An empty handler means no reports are made.
        if (progress_)
            progress_(DotenvScanProgress{visited_, skipped_, results_.size(), path});
    }

    // Held by reference: the options and the handler must outlive the Walk, which lives only
    // within one scanFilesRecursively call.
    const DotenvScanOptions& options_;
    const DotenvScanProgressHandler& progress_;
    std::stop_token stop_;
    std::vector<Frame> stack_;
    std::vector<DetectedDotenvFile> results_;
    // Never exceeds options_.maximumVisitedItems, since visit throws before passing it.
    std::size_t visited_ = 0;
    std::size_t skipped_ = 0;
};

} // namespace

// The path is expanded before the policy sees it, and a refused folder is thrown before a folder
// path that is not UTF-8.
std::vector<DetectedDotenvFile> DotenvScan::scanFilesRecursively(std::string_view directory,
                                                                 const DotenvScanOptions& options,
                                                                 const DotenvScanProgressHandler& progress,
                                                                 std::stop_token stop) {
    const std::string scanPath = scanFolderPath(directory);
    DotenvScanPolicy(paths::homeDirectory()).validate(scanPath, options.approval);
    text::requireValidUtf8(scanPath, folderPathDescription);
    return Walk(options, progress, std::move(stop)).run(scanPath);
}

std::vector<DetectedDotenvFile> DotenvScan::scanFilesRecursively(std::string_view directory, int maximumDepth,
                                                                 const DotenvScanProgressHandler& progress,
                                                                 std::stop_token stop) {
    // The projectFolder approval refuses the user's broad folders as well as system roots.
    return scanFilesRecursively(directory,
                                {DotenvScanApproval::projectFolder, maximumDepth,
                                 DotenvScanOptions::projectFolderMaximumVisitedItems},
                                progress, std::move(stop));
}

std::vector<DetectedDotenvFile> DotenvScan::scanApprovedDirectory(std::string_view directory,
                                                                  int maximumDepth,
                                                                  std::size_t maximumVisitedItems,
                                                                  const DotenvScanProgressHandler& progress,
                                                                  std::stop_token stop) {
    // With userApprovedDirectory only system roots, missing folders and non-folders are refused.
    return scanFilesRecursively(
        directory, {DotenvScanApproval::userApprovedDirectory, maximumDepth, maximumVisitedItems}, progress,
        std::move(stop));
}

// No policy check and no walk: each supported name is tried directly in the folder, in array
// order, so ".env" comes first.
std::vector<DetectedDotenvFile> DotenvScan::scanFiles(std::string_view directory) {
    const std::string folder = scanFolderPath(directory);
    text::requireValidUtf8(folder, folderPathDescription);
    std::vector<DetectedDotenvFile> found;
    for (const auto name : supportedFileNames) {
        const std::string path = joinPath(folder, name);
        // A file that does not exist gives no contents and is passed over.
        const auto contents = files::readRegularFileIfExists(path);
        if (!contents)
            continue;
        // Unlike the walk, contents that are not UTF-8 fail the whole call, naming the file's
        // path.
        text::requireValidUtf8(*contents, path);
        auto read = DotenvCodec::parseSingleLineValues(*contents, scopeFor(name));
        // The project path is the folder as expanded here, with "." and ".." left as given.
        found.emplace_back(std::string(name), path, folder, std::move(read.variables),
                           std::move(read.multiLineValues));
    }
    return found;
}

} // namespace quorvel
