#include "core/auth/NoopAuthenticator.hpp"
#include "core/service/VaultService.hpp"
#include "core/storage/FileStateStore.hpp"
#include "core/support/FileSystem.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1; // the exit status; 127 when the program is not there
    std::string output;
};

// Runs a program with its output (both streams) in `log`, not a pipe: a FUSE daemon it leaves behind keeps
// its output open.
Ran run(const std::vector<std::string>& argv, const fs::path& log) {
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Ran ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.output = files::readRegularFileIfExists(log).value_or("");
    return ran;
}

bool sameDevice(const fs::path& a, const fs::path& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// An exFAT file system (as on a USB stick) in an image file, on a loop device, mounted through exfat-fuse;
// unmounted and detached again when it goes, however the test ends.
class ExfatMount {
public:
    explicit ExfatMount(fs::path folder) : folder_(std::move(folder)) {}
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;
    ~ExfatMount() {
        if (mounted_)
            run({"umount", at().string()}, folder_ / "umount.log");
        if (!loop_.empty())
            run({"losetup", "-d", loop_}, folder_ / "losetup.log");
    }

    fs::path at() const { return folder_ / "stick"; }

    // Why it cannot be mounted here; nothing once it is.
    std::optional<std::string> mount() {
        if (::geteuid() != 0)
            return "mounting a file system needs root, which this run is not";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "there is no usable /dev/fuse here";
        const fs::path image = folder_ / "stick.img";
        fs::create_directories(at());
        {
            const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::ftruncate(fd, 16 * 1024 * 1024) != 0)
                throw std::runtime_error("could not make the image");
            ::close(fd);
        }
        if (const auto made = run({"mkfs.exfat", image.string()}, folder_ / "mkfs.log"); made.status != 0)
            return made.status == 127 ? "mkfs.exfat (exfatprogs) is not installed"
                                      : "mkfs.exfat failed: " + made.output;
        const auto loop = run({"losetup", "--find", "--show", image.string()}, folder_ / "losetup.log");
        if (loop.status != 0)
            return "no loop device can be set up here: " + loop.output;
        loop_ = loop.output.substr(0, loop.output.find('\n'));
        const auto mounted = run({"mount.exfat-fuse", loop_, at().string()}, folder_ / "mount.log");
        if (mounted.status != 0)
            return mounted.status == 127 ? "mount.exfat-fuse (exfat-fuse) is not installed"
                                         : "exfat-fuse could not mount the image: " + mounted.output;
        mounted_ = true;
        if (sameDevice(at(), folder_))
            throw std::runtime_error("exfat-fuse reported a mount that is not there");
        return std::nullopt;
    }

private:
    fs::path folder_;
    std::string loop_;
    bool mounted_ = false;
};

} // namespace

// A project on a file system without hard links (exFAT, as on a USB stick): an existing tracked file is
// changed, twice, and nothing but the file is left in the project folder.
TEST(ExfatProject, AnExistingTrackedFileIsChangedWhereThereAreNoHardLinks) {
    TemporaryDirectory dir;
    ExfatMount stick(dir.path());
    if (const auto why = stick.mount())
        GTEST_SKIP() << *why;
    const fs::path project = stick.at() / "project";
    fs::create_directories(project);
    dir.write("stick/project/.env", "# mine\nA=0\n");
    ASSERT_NE(::link((project / ".env").c_str(), (project / "second").c_str()), 0) << "exFAT has hard links?";

    const fs::path statePath = dir / "data" / "state.json";
    const auto store = std::make_shared<FileStateStore>(statePath);
    {
        VaultService service(store, std::make_shared<NoopAuthenticator>());
        service.unlock("Unlock", ApprovalCapability::readSecrets);
        const EnvVault vault = service.upsertVault("stick", project.string(), std::string(".env"));
        service.setVariable(vault.id, "A", "1", "project");
        service.setVariable(vault.id, "B", "2", "project");
        EXPECT_EQ(service.takeNotice(), std::nullopt);
    }
    EXPECT_EQ(readFile(project / ".env"), "# mine\nA=1\n\nB=2\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(project))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{".env"});
    EXPECT_TRUE(store->loadSaveNotes().empty());
    EXPECT_TRUE(fs::is_empty(*store->keptTextFolder()));
}
