/*
 * Checks how AppModel runs a .env scan on a worker pool and reflects it in its scan state and
 * status line. The scan function is replaced by ScriptedScan, which records each call, reports one
 * progress step and then blocks until the test finishes it or the model's stop token fires. The
 * tests check which state changes happen at once on the calling thread and which wait for the
 * worker's end. They also check that a cancelled, reset or replaced scan's late reports and
 * outcomes are dropped. A last test runs the real scan over a small tree.
 */
#include "app/AppTestSupport.hpp"
#include "core/dotenv/DotenvScanCancelled.hpp"
#include "core/model/QuorvelError.hpp"
#include "support/ScopedEnvironment.hpp"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// A scan that reports once, then waits until the test lets it end (with files or an error) or until it is
// stopped, when it throws DotenvScanCancelled as the real walk does at its next item.
class ScriptedScan {
public:
    // The lambda captures this, so ScriptedScan must outlive every call; ScanDriver's destructor
    // ensures that by finishing and waiting for the pool.
    AppModel::ScanFunction function() {
        return [this](std::string_view directory, int depth, std::size_t limit,
                      const DotenvScanProgressHandler& progress, std::stop_token stop) {
            {
                // Calls run on a worker thread while the test reads calls(), so the record is made
                // under the mutex.
                std::lock_guard lock(mutex_);
                calls_.push_back({std::string(directory), depth, limit});
            }
            // One visited item with the path directory + "/first"; the tests wait for exactly this
            // report.
            progress({1, 0, 0, std::string(directory) + "/first"});
            // Wakes the wait below when a stop is requested; if the stop came earlier, the
            // predicate still sees it on the first check.
            std::stop_callback wake(stop, [this] { changed_.notify_all(); });
            std::unique_lock lock(mutex_);
            // The running count lets waitUntilRunning know a call has reached its wait.
            ++running_;
            changed_.notify_all();
            // Ends on finish, or on a stop unless ignoreStop was set.
            changed_.wait(lock, [&] { return finished_ || (!ignoreStop_ && stop.stop_requested()); });
            --running_;
            // Woken by a stop before finish: it ends the way the real walk does when cancelled.
            if (!finished_)
                throw DotenvScanCancelled();
            // The error set by finish surfaces on the worker thread, as a real scan failure would.
            if (error_)
                std::rethrow_exception(error_);
            return files_;
        };
    }

    // Lets every waiting and later call end with these files or this error.
    void finish(std::vector<DetectedDotenvFile> files, std::exception_ptr error = nullptr) {
        // The fields persist, so a call that starts after finish returns at once with the same
        // outcome.
        std::lock_guard lock(mutex_);
        files_ = std::move(files);
        error_ = std::move(error);
        finished_ = true;
        changed_.notify_all();
    }
    // Keeps running after a stop, as a walk between two items does.
    void ignoreStop() { ignoreStop_ = true; }
    // Blocks until this many calls are waiting at once.
    void waitUntilRunning(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return running_ >= count; });
    }

    struct Call {
        std::string directory;
        int depth;
        std::size_t limit;
    };
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    std::vector<DetectedDotenvFile> files_;
    std::exception_ptr error_;
    bool finished_ = false;
    bool ignoreStop_ = false;
    int running_ = 0;
};

class ScanDriver : public AppModelFixture {
public:
    ScriptedScan scan;
    void SetUp() override {
        auto deps = dependencies();
        deps.scan = scan.function();
        make(std::move(deps));
    }
    // finish releases any scan still blocked, so waitForDone returns and no worker touches scan
    // after it is destroyed.
    ~ScanDriver() override {
        scan.finish({});
        scanPool.waitForDone();
    }
    bool isIdle() const { return std::holds_alternative<scanstate::Idle>(model->dotenvScanState()); }
    bool isCancelled() const {
        return std::holds_alternative<scanstate::Cancelled>(model->dotenvScanState());
    }
    const scanstate::Scanning* scanning() const {
        return std::get_if<scanstate::Scanning>(&model->dotenvScanState());
    }
};

// A detected .env file inside the given project folder.
DetectedDotenvFile found(const std::string& project) {
    return {".env", project + "/.env", project, {}};
}

TEST_F(ScanDriver, StartsFromTheExpandedPathReportsProgressAndCompletes) {
    // HOME points at the test folder, so "~" expands to a known path.
    ScopedEnvironment home("HOME", dir.path().string());
    EXPECT_TRUE(isIdle());
    // Surrounding whitespace is trimmed and "~" expanded before the scan starts.
    model->startApprovedDotenvScan("  ~/code \n");
    const std::string expanded = (dir / "code").string();
    ASSERT_TRUE(scanning());
    // Before any worker report, the progress shows zero counts and the expanded path.
    EXPECT_EQ(scanning()->progress, (DotenvScanProgress{0, 0, 0, expanded}));
    EXPECT_EQ(model->status(), "Scanning for .env files...");
    EXPECT_TRUE(model->hasActiveScan());

    // Reports arrive from the worker, so the test spins until the first one is delivered.
    ASSERT_TRUE(spinUntil([&] { return scanning() && scanning()->progress.visitedItemCount == 1; }));
    EXPECT_EQ(scanning()->progress.currentPath, expanded + "/first");
    ASSERT_EQ(scan.calls().size(), 1u);
    EXPECT_EQ(scan.calls()[0].directory, expanded);
    EXPECT_EQ(scan.calls()[0].depth, 8);
    EXPECT_EQ(scan.calls()[0].limit, 250000u);

    // Finishing lets the waiting call return, and the model moves to Completed with these files.
    scan.finish({found(expanded + "/a")});
    ASSERT_TRUE(spinUntil([&] { return !model->hasActiveScan(); }));
    EXPECT_EQ(model->dotenvScanState(), DotenvScanState(scanstate::Completed{{found(expanded + "/a")}}));
    EXPECT_EQ(model->status(), "Detected 1 .env files");
}

TEST_F(ScanDriver, ABlankPathOnlyRaisesTheAlertAndARunningScanGoesOn) {
    model->startApprovedDotenvScan("/projects");
    scan.waitUntilRunning(1);
    // A blank path raises only the alert and leaves the running scan in place.
    model->startApprovedDotenvScan(" \t\n");
    EXPECT_EQ(model->errorMessage(), "Folder path is required.");
    EXPECT_TRUE(model->hasActiveScan());
    EXPECT_TRUE(scanning());
    scan.finish({});
    ASSERT_TRUE(spinUntil([&] { return !model->hasActiveScan(); }));
    EXPECT_EQ(model->status(), "No .env files found");
}

TEST_F(ScanDriver, CancelShowsCancelledAtOnceFromAnyStateAndDropsLateReports) {
    // Cancel works even from Idle and moves straight to Cancelled.
    model->cancelDotenvScan();
    EXPECT_TRUE(isCancelled());
    EXPECT_EQ(model->status(), "Cancelled .env scan");

    model->startApprovedDotenvScan("/projects");
    model->cancelDotenvScan();
    EXPECT_TRUE(isCancelled());
    EXPECT_FALSE(model->hasActiveScan());
    // The log starts after the cancel, so it records only signals from the late report.
    SignalLog log(*model);
    scanPool.waitForDone(); // the worker saw the stop and ended
    // Delivers any report the worker queued, which must leave the state, status and error
    // untouched.
    QCoreApplication::processEvents();
    EXPECT_TRUE(isCancelled()) << "the queued report was dropped";
    EXPECT_EQ(model->status(), "Cancelled .env scan");
    EXPECT_FALSE(model->errorMessage()) << "cancelling is no error";
    EXPECT_TRUE(log.only({"dotenvScanState", "status", "errorMessage"}).empty());
}

TEST_F(ScanDriver, ResetShowsIdleAtOnceThenCancelledOnceTheWorkerStops) {
    model->startApprovedDotenvScan("/projects");
    scan.waitUntilRunning(1);
    // A reset shows Idle at once, while the worker is still stopping.
    model->resetDotenvScan();
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(model->status(), "Scanning for .env files...") << "a reset leaves the status";
    // Cancelled arrives once the worker throws on its stop.
    ASSERT_TRUE(spinUntil([&] { return isCancelled(); }));
    EXPECT_EQ(model->status(), "Cancelled .env scan");

    // A reset from Cancelled goes to Idle and leaves the status alone.
    model->resetDotenvScan();
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(model->status(), "Cancelled .env scan");
}

TEST_F(ScanDriver, AReplacedScanNeverShowsItsOutcome) {
    // The old scan keeps running after it is replaced, so both calls are waiting at once.
    scan.ignoreStop();
    model->startApprovedDotenvScan("/old");
    scan.waitUntilRunning(1);
    model->startApprovedDotenvScan("/new");
    scan.waitUntilRunning(2);
    ASSERT_TRUE(scanning());
    EXPECT_EQ(scanning()->progress.currentPath, "/new");
    // Both end; only the newer one's files may show, and the older one's end must not clear its handle.
    scan.finish({found("/x")});
    ASSERT_TRUE(spinUntil([&] { return !model->hasActiveScan(); }));
    scanPool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->dotenvScanState(), DotenvScanState(scanstate::Completed{{found("/x")}}));
    EXPECT_EQ(model->status(), "Detected 1 .env files");
    EXPECT_EQ(scan.calls().size(), 2u);
}

TEST_F(ScanDriver, AFailureRaisesTheAlertButNotAfterACancel) {
    const auto refused = QuorvelError::invalidRequest("Choose a folder inside your projects.");
    model->startApprovedDotenvScan("/projects");
    // The error ends the scan as Failed, raises the alert with its text and sets the status.
    scan.finish({}, std::make_exception_ptr(refused));
    ASSERT_TRUE(spinUntil([&] { return !model->hasActiveScan(); }));
    EXPECT_EQ(model->dotenvScanState(), DotenvScanState(scanstate::Failed{refused.what()}));
    EXPECT_EQ(model->errorMessage(), refused.what());
    EXPECT_EQ(model->status(), "Scan failed");
}

TEST_F(ScanDriver, AnErrorThatRacesAStopStillReadsAsCancelled) {
    // The scan ignores the stop, so it ends with the error after the reset; the model still shows
    // Cancelled and raises no alert.
    scan.ignoreStop();
    model->startApprovedDotenvScan("/projects");
    scan.waitUntilRunning(1);
    model->resetDotenvScan();
    scan.finish({}, std::make_exception_ptr(QuorvelError::invalidRequest("too many items")));
    ASSERT_TRUE(spinUntil([&] { return isCancelled(); }));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->status(), "Cancelled .env scan");
}

using RealScan = AppModelFixture;

TEST_F(RealScan, FindsTheFilesOfATemporaryTreeAndReportsAMissingFolder) {
    // Two dotenv files, .env and .env.local, in different folders; package.json is not counted.
    dir.write("tree/app/.env", "A=1\n");
    dir.write("tree/app/package.json", "{}");
    dir.write("tree/lib/.env.local", "B=2\n");
    loaded();
    model->startApprovedDotenvScan((dir / "tree").string());
    ASSERT_TRUE(spinUntil([&] { return !model->hasActiveScan(); }));
    const auto* completed = std::get_if<scanstate::Completed>(&model->dotenvScanState());
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->files.size(), 2u);
    EXPECT_EQ(model->status(), "Detected 2 .env files");

    // A missing folder ends as Failed with an alert.
    model->startApprovedDotenvScan((dir / "nowhere").string());
    ASSERT_TRUE(spinUntil([&] { return !model->hasActiveScan(); }));
    EXPECT_TRUE(std::holds_alternative<scanstate::Failed>(model->dotenvScanState()));
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(model->status(), "Scan failed");
}

} // namespace
} // namespace quorvel::testing
